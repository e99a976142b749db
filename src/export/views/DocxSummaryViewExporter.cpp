/*
 * Writes a summary of one item, the subject, into the inherited builder. exportHeaderArea picks
 * the subject from the filter and stores it; exportCommentArea later reads it from there, so the
 * header has to be written first. The passages in between don't depend on the subject but on the
 * start block given at construction.
 */
#include "export/views/DocxSummaryViewExporter.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <utility>

namespace {

std::string text(const char* key) {
    return Converter::wxstr2str(uiText(key));
}

// Looks at the first entry only. The result is null both for an empty list and for a first item
// that no longer exists; later entries don't step in for it.
template <class Item>
std::shared_ptr<Memoable> firstOf(const std::vector<std::weak_ptr<Item>>& items) {
    return items.empty() ? nullptr : std::shared_ptr<Memoable>(items.front().lock());
}

} // namespace

DocxSummaryViewExporter::DocxSummaryViewExporter(SummaryFilterData filter, Block* startBlock)
    : filter_(std::move(filter)), startBlock_(startBlock) {}

void DocxSummaryViewExporter::doExport(const std::filesystem::path& target) {
    builder = DocxBuilder(docxOptions_);
    exportHeaderArea(builder, filter_);
    exportTextArea(builder, startBlock_);
    exportCommentArea(builder);
    builder.writeDocx(target);
}

void DocxSummaryViewExporter::exportHeaderArea(DocxBuilder& target,
                                               const SummaryFilterData& filter) {
    // The label for the comments toggle depends on the subject's kind, so it is settled before the
    // toggles are written. This default serves for texts, AI dialogs and codes without children.
    const char* commentsLabel = "SUMMARY_COMMENTS_BUT";
    if (!filter.textsEmpty()) {
        subject = firstOf(filter.getTexts());
    } else if (!filter.groupsEmpty()) {
        subject = firstOf(filter.getGroups());
        commentsLabel = "SUMMARY_GROUP_COMMENTS_BUT";
    } else if (!filter.codesEmpty()) {
        const auto code = firstOf(filter.getCodes(false));
        subject = code;
        // The cast gives null when the code is gone, and the default label then stays. A code with
        // children switches to the subcode label.
        const auto* asCode = dynamic_cast<const Code*>(code.get());
        if (asCode && asCode->hasChildren())
            commentsLabel = "SUMMARY_SUBCODE_COMMENTS_BUT";
    } else if (!filter.aidialogsEmpty()) {
        subject = firstOf(filter.getAIDialogs());
    }

    target.insertHeading(text("SUMMARY"), 1);
    target.insertHeading(text("SHOW"), 4);
    // The order of the rows is the order of the lines; a toggle that is off leaves no trace.
    const std::pair<bool, const char*> toggles[] = {{filter.includeCodings, "SUMMARY_CODINGS_BUT"},
                                                    {filter.includeMemos, "SUMMARY_MEMOS_BUT"},
                                                    {filter.includeComments, commentsLabel}};
    for (const auto& [on, key] : toggles)
        if (on) {
            target.newSelectionParagraph();
            target.addText(text(key));
        }
    target.insertHeading(text("FROM"), 4);
    // Codes have an item form of their own, the other kinds show their name as a label. Without a
    // subject the "From" heading stands alone.
    if (const auto code = std::dynamic_pointer_cast<Code>(subject))
        exportCodeItem(target, code);
    else if (subject)
        exportLabelItem(target, Converter::kastr2str(subject->getName()));
}

void DocxSummaryViewExporter::exportTextArea(DocxBuilder& target, const Block* startBlock) {
    exportPassageTextArea(target, startBlock);
}

void DocxSummaryViewExporter::exportCommentArea(DocxBuilder& target) {
    // The subject is null when the chosen item had already been deleted as the header was written.
    if (!subject)
        return;
    // Memos and AI impulses alike: the plain list would leave the impulses out.
    for (const auto& memo : subject->getMemos(Memoable::memosAndImpulses())) {
        if (!memo)
            continue;
        // The exact type decides between the two headings. Each memo that isn't null gets one,
        // with no test of its length.
        target.insertHeading(
            text(memo->matchesExactType(DataItemType::AIImpuls) ? "IMPULS" : "COMMENT"), 2);
        exportAreaComment(target, memo);
    }
}
