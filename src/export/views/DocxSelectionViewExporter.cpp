/*
 * Writes the two sides of a selection view one after the other into the inherited builder, each as
 * filter description, passages and comments. The filter part spells out empty lists as "all", so
 * that a reader can tell an open filter from a missing one. The comment part first sorts the memos
 * by the class of their owner and then writes the classes in a fixed order. The area methods take
 * the builder and the side's data as arguments and keep no state between the sides.
 */
#include "export/views/DocxSelectionViewExporter.h"

#include "analysis/FilterData.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/log.h>

#include <utility>

namespace {

std::string docxSelectionViewExporterText(const char* key) {
    return Converter::wxstr2str(uiText(key));
}

// Decides only whether a side is written. Null memos and memos of length 0 don't count here,
// though exportCommentArea itself doesn't test the length.
bool hasCommentWithContent(const SelectionViewData& side) {
    for (const auto& memo : side.getComments())
        if (memo && memo->getContentLength() > 0)
            return true;
    return false;
}

} // namespace

DocxSelectionViewExporter::DocxSelectionViewExporter(SelectionViewExportData data)
    : data_(std::move(data)) {}

void DocxSelectionViewExporter::doExport(const std::filesystem::path& target) {
    builder = DocxBuilder(docxOptions_);
    // The table points into data_ and copies neither side; its order is the order in the document.
    const std::pair<const SelectionViewData*, const char*> sides[] = {
        {&data_.getSvdA(), "SELECTION_A"}, {&data_.getSvdB(), "SELECTION_B"}};
    for (const auto& [side, title] : sides) {
        // One of the two is enough: a side without passages but with a filled comment is written
        // in full, and its text area then gets a null block.
        if (!side->getStartBlock() && !hasCommentWithContent(*side))
            continue;
        builder.insertHeading(docxSelectionViewExporterText(title), 1);
        exportHeaderArea(builder, *side);
        exportTextArea(builder, side->getStartBlock());
        exportCommentArea(builder, side->getComments());
    }
    builder.writeDocx(target);
}

void DocxSelectionViewExporter::exportHeaderArea(DocxBuilder& target,
                                                 const SelectionViewData& side) {
    target.insertHeading(docxSelectionViewExporterText("CODES"), 4);
    const auto& codes = side.getCodes();
    // No codes means no restriction by code, which is said in words instead of leaving the heading
    // bare.
    if (codes.empty()) {
        target.newStandardParagraph();
        target.addText(docxSelectionViewExporterText("FILTER_ALL_CODES"));
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The operator stands once, before the second code: codes A, B, C give A, operator, B, C.
        // A single code has nothing to combine and gets no operator line.
        if (i == 1) {
            target.newStandardParagraph();
            // The key is built from the operator's name, so each operator needs a UI text with
            // this prefix.
            target.addText(Converter::wxstr2str(
                uiText(wxString::FromUTF8("EXPORT_FILTER_OP_" + toString(side.getCfOperator())))));
        }
        exportCodeItem(target, codes[i]);
    }
    if (side.isWithSubCodes() && !codes.empty()) {
        target.newStandardParagraph();
        target.addText(docxSelectionViewExporterText("WITH_SUBCODES"));
    }

    const auto& texts = side.getTexts();
    const auto& groups = side.getGroups();
    const auto& dialogs = side.getAIDialogs();
    // "All texts" is right only when no source of any kind is chosen. With one group and no texts,
    // neither branch runs and the header goes straight on to the groups.
    if (!texts.empty()) {
        target.insertHeading(docxSelectionViewExporterText("TEXTS"), 4);
        for (const auto& item : texts)
            if (item)
                exportLabelItem(target, Converter::kastr2str(item->getName()));
    } else if (groups.empty() && dialogs.empty()) {
        target.insertHeading(docxSelectionViewExporterText("TEXTS"), 4);
        target.newStandardParagraph();
        target.addText(docxSelectionViewExporterText("ALL_TEXTS"));
    }
    if (!groups.empty()) {
        target.insertHeading(docxSelectionViewExporterText("GROUPS"), 4);
        for (const auto& item : groups)
            if (item)
                exportLabelItem(target, Converter::kastr2str(item->getName()));
    }
    if (!dialogs.empty()) {
        insertHeadingWithAIEmphasis(target, uiText("AI_DIALOGS"), 4);
        for (const auto& item : dialogs)
            if (item)
                exportLabelItem(target, Converter::kastr2str(item->getName()));
    }
    // Ends the header with an empty standard paragraph, whichever of the lists above were written.
    target.newStandardParagraph();
}

void DocxSelectionViewExporter::exportTextArea(DocxBuilder& target, const Block* startBlock) {
    exportPassageTextArea(target, startBlock);
}

void DocxSelectionViewExporter::exportCommentArea(
    DocxBuilder& target, const std::vector<std::shared_ptr<Memo>>& comments) {
    using Entry = std::pair<std::shared_ptr<Memo>, std::shared_ptr<Memoable>>;
    // Each entry keeps its owner alive until the heading with the owner's name is written. Within
    // a list the memos keep the order they came in.
    std::vector<Entry> ofCodes, ofTexts, ofDialogs, ofGroups;
    for (const auto& memo : comments) {
        if (!memo)
            continue;
        auto owner = memo->getOwner().lock();
        if (!owner) {
            wxLogWarning("Selection view export: a memo without owner is left out of the "
                         "comments");
            continue;
        }
        // The first matching class takes the memo, so it appears once. The order of these tests
        // doesn't set the order in the document; the blocks at the end do.
        if (owner->matchesType(typeBits(DataItemType::Code)))
            ofCodes.emplace_back(memo, std::move(owner));
        else if (owner->matchesType(typeBits(DataItemType::Text)))
            ofTexts.emplace_back(memo, std::move(owner));
        else if (owner->matchesType(typeBits(DataItemType::AIDialog)))
            ofDialogs.emplace_back(memo, std::move(owner));
        else if (owner->matchesType(typeBits(DataItemType::Group)))
            ofGroups.emplace_back(memo, std::move(owner));
    }

    // Written even when all four lists are empty, unlike the class headings below it.
    target.insertHeading(docxSelectionViewExporterText("COMMENTS"), 2);
    // Takes one class at a time. Its headings are level 4, below the class heading of level 3, and
    // join a label with the owner's name: for an AI impulse the text of IMPULS_TO, a blank and the
    // name.
    const auto writeAll = [&](const std::vector<Entry>& entries) {
        for (const auto& [memo, owner] : entries) {
            const char* key =
                memo->matchesExactType(DataItemType::AIImpuls) ? "IMPULS_TO" : "COMMENT_OF";
            target.insertHeading(docxSelectionViewExporterText(key) + " " +
                                     Converter::kastr2str(owner->getName()),
                                 4);
            exportAreaComment(target, memo);
        }
    };
    // Groups, texts, AI dialogs, codes: this sequence fixes the order of the sections, and a class
    // without memos gets no heading.
    if (!ofGroups.empty()) {
        target.insertHeading(docxSelectionViewExporterText("GROUP_COMMENTS"), 3);
        writeAll(ofGroups);
    }
    if (!ofTexts.empty()) {
        target.insertHeading(docxSelectionViewExporterText("TEXT_COMMENTS"), 3);
        writeAll(ofTexts);
    }
    if (!ofDialogs.empty()) {
        insertHeadingWithAIEmphasis(target, uiText("AI_DIALOG_COMMENTS"), 3);
        writeAll(ofDialogs);
    }
    if (!ofCodes.empty()) {
        target.insertHeading(docxSelectionViewExporterText("CODE_COMMENTS"), 3);
        writeAll(ofCodes);
    }
}
