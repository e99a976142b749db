/*
 * Writes a DOCX that documents AI use in a project: dialogs, impulses and AI comments, together
 * with the models and prompts behind them. doExport resets the builder and the prompt tables, then
 * writes either a single dialog or the project's sections. While a section is written,
 * labelsAndIds requests prompt ids and getOrCreatePromptId queues the prompts in usedPrompts.
 * exportUsedPrompts prints that queue, so it has to run after the sections that cite the ids. The
 * methods append to one shared builder, so the order of calls is the order of the document.
 */
#include "export/docx/DocxAIDocumentationExporter.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "export/docx/DocxParagraph.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Interface text for a key, converted for the builder, which takes std::string. Headings with AI
// emphasis take the unconverted uiText value instead.
std::string text(const char* key) {
    return Converter::wxstr2str(uiText(key));
}

std::string docxAIDocumentationExporterUtf8(const kastr& value) {
    return Converter::kastr2str(value);
}

// Tells impulses from ordinary memos by exact type; a null memo counts as no impulse.
bool isImpulse(const std::shared_ptr<Memo>& memo) {
    return memo && memo->matchesExactType(DataItemType::AIImpuls);
}

// Falls back to the name of the meta information when no model is recorded.
std::string modelLabel(const AIMetaInfo& info) {
    return info.getModel().empty() ? info.getName() : info.getModel();
}

/// Cuts the "Prompt Version" line off a token of a short impulse prompt: what follows the first
/// line feed that is not the last character, else what follows the first two blanks that are
/// not the last two characters; otherwise the text unchanged.
std::string withoutVersionLine(const std::string& value) {
    if (value.rfind("Prompt Version", 0) != 0)
        return value;
    // "Prompt Version 2\nSummarise" has its line feed at 16, so the result starts at 17:
    // "Summarise". A line feed at the very end has nothing behind it and falls through to the
    // search for blanks.
    const auto feed = value.find('\n');
    if (feed != std::string::npos && feed + 1 < value.size())
        return value.substr(feed + 1);
    // Covers a version line joined to the prompt by two blanks: in "Prompt Version 2  Summarise"
    // they start at 16 and the result starts at 18. The single blanks inside the version line do
    // not match.
    const auto blanks = value.find("  ");
    if (blanks != std::string::npos && blanks + 2 < value.size())
        return value.substr(blanks + 2);
    return value;
}

// WordprocessingML property that keeps a paragraph on the same page as the one after it. The
// callers hand it to the builder immediately before they open a reference or model line.
const std::string DOCX_AI_DOCUMENTATION_EXPORTER_KEEP_NEXT = "<w:keepNext/>";

} // namespace

// Leaves aiDialog_ empty, which makes doExport cover the whole project.
DocxAIDocumentationExporter::DocxAIDocumentationExporter(std::shared_ptr<Project> project)
    : project_(std::move(project)) {}

// Limits the export to the given dialog. A null dialog has the same effect as the constructor
// without one.
DocxAIDocumentationExporter::DocxAIDocumentationExporter(std::shared_ptr<Project> project,
                                                         std::shared_ptr<AIDialog> dialog)
    : project_(std::move(project)), aiDialog_(std::move(dialog)) {}

// Runs one complete export. Builder, prompt tables and counters are reset first, so a second call
// on the same object numbers its prompts from 1 again and repeats nothing from the first.
void DocxAIDocumentationExporter::doExport(const std::filesystem::path& target) {
    builder = DocxBuilder(docxOptions_);
    promptRefsByKey.clear();
    usedPrompts.clear();
    dialogPromptCount = impulsPromptCount = impulsShortPromptCount = 0;
    bool written = false;
    if (aiDialog_) {
        written = exportSingleAIDialog();
    } else {
        written = exportAIDialogs();
        // The call stands to the left of || on purpose: with the operands swapped, an earlier
        // section that wrote something would short-circuit the call and drop this section from the
        // document.
        written = exportAITextImpulses() || written;
        written = exportAIImpulses() || written;
    }
    exportUsedPrompts();
    // With no section written the document still gets one empty paragraph, so its body has some
    // content.
    if (!written)
        builder.newStandardParagraph();
    builder.writeDocx(target);
}

// --- prompts and language models ------------------------------------------------------------

std::string
DocxAIDocumentationExporter::getOrCreatePromptId(const std::shared_ptr<AIMetaInfo>& metaInfo,
                                                 PromptCategory category) {
    // Returns the id under which a prompt is cited, creating it on first use. Without meta
    // information there is no id, and labelsAndIds leaves the empty string out.
    if (!metaInfo)
        return {};
    // Identity is the object's address plus the category, so one prompt cited both in a dialog and
    // as a short impulse gets two ids, such as Dialog1 and Impuls-short1. The stored PromptRef
    // shares ownership of the object, so its address cannot be reused by another one while the
    // table holds it.
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(metaInfo.get())) + ":" +
                            std::to_string(static_cast<int>(category));
    if (const auto it = promptRefsByKey.find(key); it != promptRefsByKey.end())
        return it->second.id;
    std::string id;
    // The categories count separately, so Dialog1, Impuls1 and Impuls-short1 can occur side by
    // side.
    switch (category) {
    case PromptCategory::DIALOG:
        id = "Dialog" + std::to_string(++dialogPromptCount);
        break;
    case PromptCategory::IMPULS:
        id = "Impuls" + std::to_string(++impulsPromptCount);
        break;
    case PromptCategory::IMPULS_SHORT:
        id = "Impuls-short" + std::to_string(++impulsShortPromptCount);
        break;
    }
    PromptRef ref{id, metaInfo, category};
    // The map takes a copy before ref is moved into the list. The map answers repeated lookups;
    // the list keeps the order of first use for the prompt section.
    promptRefsByKey.emplace(key, ref);
    usedPrompts.push_back(std::move(ref));
    return id;
}

// Gathers the AI meta information attached to ranges of a document, in the order in which the
// ranges are delivered. The pointers returned are non-null, which labelsAndIds relies on when it
// dereferences them. A null document gives an empty list.
std::vector<std::shared_ptr<AIMetaInfo>>
DocxAIDocumentationExporter::collectAIMetaInfos(const std::shared_ptr<Document>& document) const {
    std::vector<std::shared_ptr<AIMetaInfo>> infos;
    if (!document)
        return infos;
    // Several ranges can share one meta information object. The set recognises repeats by address,
    // while the vector preserves the order that a set of pointers would lose.
    std::set<const MetaInfo*> seen;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(document.get())) {
        const auto& info = range->getMetaInfo();
        if (!info || !info->matchesExactType(MetaInfoType::AIMetaInfo))
            continue;
        auto ai = std::dynamic_pointer_cast<AIMetaInfo>(info);
        if (ai && seen.insert(ai.get()).second)
            infos.push_back(std::move(ai));
    }
    return infos;
}

// Adds a document's model labels and prompt ids to the caller's containers. Labels end up sorted
// and unique through the set; ids stay in order of first appearance. Two prompts answered by the
// same model therefore give one label and two ids. Calling this also registers the prompts for the
// closing section.
void DocxAIDocumentationExporter::labelsAndIds(const std::shared_ptr<Document>& document,
                                               PromptCategory category,
                                               std::set<std::string>& labels,
                                               std::vector<std::string>& ids) {
    for (const auto& info : collectAIMetaInfos(document)) {
        labels.insert(modelLabel(*info));
        const std::string id = getOrCreatePromptId(info, category);
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
}

// Long form for dialogs: a heading, one paragraph with the models and one with the prompt ids.
// Returns false and writes nothing, not even the heading, when the document has no AI meta
// information.
bool DocxAIDocumentationExporter::exportAIMetaInfos(const std::shared_ptr<Document>& document,
                                                    PromptCategory category,
                                                    unsigned char headingLevel) {
    if (collectAIMetaInfos(document).empty())
        return false;
    builder.insertHeading(text("EXPORT_AI_DOCUMENTATION_PROMPTS_LLMS"), headingLevel);
    std::set<std::string> labels;
    std::vector<std::string> ids;
    labelsAndIds(document, category, labels, ids);
    std::string line = text("EXPORT_AI_DOCUMENTATION_LLMS") + ": ";
    bool first = true;
    for (const auto& label : labels) {
        line += (first ? "" : ", ") + label;
        first = false;
    }
    builder.newStandardParagraph();
    builder.addText(line);
    line = text("EXPORT_AI_DOCUMENTATION_PROMPT") + ": ";
    for (std::size_t i = 0; i < ids.size(); ++i)
        line += (i == 0 ? "" : ", ") + ids[i];
    const std::string seeBelow = text("EXPORT_AI_DOCUMENTATION_SEE_BELOW");
    // The pointer to the prompt section is added when there are ids to look up and the interface
    // text for it is not empty.
    if (!ids.empty() && !seeBelow.empty())
        line += " (" + seeBelow + ")";
    builder.newStandardParagraph();
    builder.addText(line);
    return true;
}

// Short form on a single line: labels first, then ids. With the label model-a and the id
// Impuls-short1 it gives "model-a, Prompt Impuls-short1"; ids of the other categories go without
// the word Prompt. Like the long form it registers the prompts it cites.
std::string
DocxAIDocumentationExporter::buildCompactAIMetaInfoText(const std::shared_ptr<Document>& document,
                                                        PromptCategory category) {
    if (collectAIMetaInfos(document).empty())
        return {};
    std::set<std::string> labels;
    std::vector<std::string> ids;
    labelsAndIds(document, category, labels, ids);
    std::string line;
    for (const auto& label : labels)
        line += (line.empty() ? "" : ", ") + label;
    for (const auto& id : ids)
        line += ", " + std::string(category == PromptCategory::IMPULS_SHORT ? "Prompt " : "") + id;
    return line;
}

// Writes the short form as a reference paragraph of its own. The result tells the caller whether a
// line was written, which exportAICommentMemos uses to decide on a following paragraph.
bool DocxAIDocumentationExporter::exportAIMetaInfosCompact(
    const std::shared_ptr<Document>& document, PromptCategory category) {
    const std::string line = buildCompactAIMetaInfoText(document, category);
    if (line.empty())
        return false;
    builder.addParagraphProperty(DOCX_AI_DOCUMENTATION_EXPORTER_KEEP_NEXT);
    builder.newStyleParagraph("kaAIDocumentationReference");
    builder.addText(line);
    return true;
}

// Prints the collected prompts under their ids, in order of first citation, so that the ids in the
// sections can be looked up here. Nothing is written, heading included, when no prompt was cited.
void DocxAIDocumentationExporter::exportUsedPrompts() {
    if (usedPrompts.empty())
        return;
    builder.insertHeading(text("EXPORT_AI_DOCUMENTATION_USED_PROMPTS"), 1);
    for (const auto& ref : usedPrompts) {
        builder.insertHeading(ref.id, 2);
        // Opened before the prompt text is checked, so an id without a prompt text still has a
        // paragraph below its heading.
        builder.newStandardParagraph();
        const auto prompt = ref.metaInfo->getPromptText();
        if (!prompt)
            continue;
        DocumentTokenizer tokenizer(prompt, TimestampStyle::OWN, true);
        for (const auto& token : tokenizer.getAllTokens()) {
            if (token.isParaStart())
                builder.newStandardParagraph();
            if (token.isNewline())
                builder.newLine();
            std::string value = docxAIDocumentationExporterUtf8(token.getContent());
            // Applied to one token at a time, so the version line is cut where a token itself
            // begins with it. Prompts of the other categories are printed unchanged.
            if (ref.category == PromptCategory::IMPULS_SHORT)
                value = withoutVersionLine(value);
            if (!value.empty())
                builder.addText(value, static_cast<unsigned char>(getStylings(token, false)));
        }
    }
}

// --- sections -------------------------------------------------------------------------------

bool DocxAIDocumentationExporter::exportSingleAIDialog() {
    // Single-dialog form: the dialog's name is the level 1 heading, so its parts go to level 2 and
    // exportAIDialog is told not to write the name again.
    if (!aiDialog_)
        return false;
    builder.insertHeading(docxAIDocumentationExporterUtf8(aiDialog_->getName()), 1);
    insertHybridInterpretationHint(builder);
    exportAIDialog(aiDialog_, 2, false);
    return true;
}

// Project form: one common level 1 heading, the dialog names at level 2 and their parts at level
// 3. Without registered dialogs the heading is left out too.
bool DocxAIDocumentationExporter::exportAIDialogs() {
    const auto dialogs = AIDialogRegistry::registeredItems(project_);
    if (dialogs.empty())
        return false;
    insertHeadingWithAIEmphasis(uiText("AI_DIALOGS"), 1);
    insertHybridInterpretationHint(builder);
    for (const auto& dialog : dialogs)
        exportAIDialog(dialog, 3, true);
    return true;
}

// Fetches a document's tokens through getTokenizer and returns them in a list of their own.
// Warnings from the tokenizer are carried over to withWarnings_, which is raised here but not
// lowered, so one affected document marks the whole export.
DocxExporterBase::TokenList
DocxAIDocumentationExporter::cachedTokens(const std::shared_ptr<Document>& document) {
    auto& tokenizer = getTokenizer(document);
    const auto& all = tokenizer.getAllTokens();
    if (tokenizer.withWarnings())
        withWarnings_ = true;
    return TokenList(all.begin(), all.end());
}

// Writes one dialog in reading order: analysed passage with its reference, models and prompts, the
// conversation, then the memos. Parts without content are left out together with their headings.
// The level applies to the headings of the parts; the title is fixed at level 2.
void DocxAIDocumentationExporter::exportAIDialog(const std::shared_ptr<AIDialog>& dialog,
                                                 unsigned char level, bool withTitle) {
    if (!dialog)
        return;
    if (withTitle)
        builder.insertHeading(docxAIDocumentationExporterUtf8(dialog->getName()), 2);
    const auto original = dialog->getOriginal();
    if (original && original->getContentLength() > 0) {
        // The range from 0 to the content length asks for a reference to the whole passage, not to
        // a section of it.
        const kastr reference =
            original->getReferenceString(Range(0, original->getContentLength()));
        builder.insertHeading(text("EXPORT_AI_DOCUMENTATION_ANALYZED_PASSAGE"), level);
        exportAnalyzedPassage(cachedTokens(original));
        if (!reference.empty()) {
            builder.addParagraphProperty(DOCX_AI_DOCUMENTATION_EXPORTER_KEEP_NEXT);
            builder.newStyleParagraph("kaAIDocumentationReference");
            builder.addText("(" + docxAIDocumentationExporterUtf8(reference) + ")",
                            DocxParagraph::FLAG_ITALIC);
        }
    }
    const auto dialogText = dialog->getDialogText();
    // The result is not needed: a dialog without meta information simply goes on with the
    // conversation.
    exportAIMetaInfos(dialogText, PromptCategory::DIALOG, level);
    if (dialogText && dialogText->getContentLength() > 0) {
        builder.insertHeading(text("EXPORT_AI_DOCUMENTATION_DIALOG"), level);
        exportTokensWithInlineMemos(cachedTokens(dialogText), false);
    }
    exportDialogMemos(dialog, level);
}

// Writes the memos attached to the dialog as a whole, as opposed to the inline ones that
// exportTokensWithInlineMemos places within the conversation. Empty memos are skipped before their
// heading is written.
void DocxAIDocumentationExporter::exportDialogMemos(const std::shared_ptr<AIDialog>& dialog,
                                                    unsigned char level) {
    for (const auto& memo : dialog->getMemos(Memoable::memosAndImpulses())) {
        if (!memo || memo->getContentLength() == 0)
            continue;
        if (isImpulse(memo)) {
            builder.insertHeading(text("AI_IMPULS"), level);
            // Impulses in a dialog are cited with Impuls-short ids, while the other memos below
            // share the Dialog numbering.
            exportImpulsWithReferenceAndMetaInfos(memo, PromptCategory::IMPULS_SHORT, false, false);
        } else {
            builder.insertHeading(text("COMMENT"), level);
            exportMemoAsComment(memo, false, false);
            exportAIMetaInfosCompact(memo, PromptCategory::DIALOG);
            builder.newStyleParagraph("kaAIDocumentationReference");
        }
    }
}

// Collects the impulses of the texts before writing, so that the section heading appears only if
// there is at least one. The title is stored with the impulse because the second loop no longer
// has the text at hand.
bool DocxAIDocumentationExporter::exportAITextImpulses() {
    std::vector<std::pair<std::shared_ptr<Memo>, kastr>> impulses;
    for (const auto& textItem : DocumentRegistry::getAllTexts(project_))
        for (const auto& memo :
             textItem->getMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls)))
            impulses.emplace_back(memo, textItem->getTitle());
    if (impulses.empty())
        return false;
    insertHeadingWithAIEmphasis(uiText("AI_TEXT_IMPULS"), 1);
    for (const auto& [impulse, title] : impulses)
        exportAITextImpuls(impulse, title);
    return true;
}

// Uses the IMPULS category, so these prompts are numbered Impuls1, Impuls2 and so on, apart from
// the short impulses of dialogs and comments.
void DocxAIDocumentationExporter::exportAITextImpuls(const std::shared_ptr<Memo>& impulse,
                                                     const kastr& title) {
    if (!impulse)
        return;
    builder.insertHeading(text("EXPORT_AI_DOCUMENTATION_IMPULS_FOR_TEXT") + " " +
                              docxAIDocumentationExporterUtf8(title),
                          2);
    exportImpulsWithReferenceAndMetaInfos(impulse, PromptCategory::IMPULS, false, false);
}

// Writes the memos on the project's AI memo code, which belong to the impulses in general. Returns
// whether the section heading has been written, so that exportAIImpulses does not write it a
// second time.
bool DocxAIDocumentationExporter::exportAllAIImpulsesComment() {
    const auto code = project_ ? project_->getAIMemoCode() : nullptr;
    if (!code)
        return false;
    bool written = false;
    for (const auto& memo : code->getMemos()) {
        if (memo->getContentLength() == 0)
            continue;
        // The heading waits for the first memo with content; a code whose memos are empty leaves
        // no trace in the document.
        if (!written)
            insertHeadingWithAIEmphasis(uiText("AI_IMPULSES_EMPHASIZED"), 1);
        written = true;
        exportMemoAsComment(memo, false, false);
        exportMemoSourceMeta(builder, memo, false, Range::NULL_RANGE);
    }
    return written;
}

// Continues the section begun by exportAllAIImpulsesComment with the AI comments of the texts. The
// flag starts with that method's result, so both parts share one heading, written by whichever has
// content first.
bool DocxAIDocumentationExporter::exportAIImpulses() {
    bool written = exportAllAIImpulsesComment();
    for (const auto& textItem : DocumentRegistry::getAllTexts(project_)) {
        for (const auto& comment : PassageRegistry::getComments(
                 textItem.get(), TypeFilter<PassageType>::exact(PassageType::AIComment))) {
            const auto memos = comment->getMemos(Memoable::memosAndImpulses());
            if (memos.empty())
                continue;
            if (!written)
                insertHeadingWithAIEmphasis(uiText("AI_IMPULSES_EMPHASIZED"), 1);
            exportAICommentMemos(comment, memos);
            written = true;
        }
    }
    return written;
}

// Writes the commented passage once and then its memos below it, impulses indented and with their
// version line removed, other memos as memo paragraphs.
void DocxAIDocumentationExporter::exportAICommentMemos(
    const std::shared_ptr<Comment>& comment, const std::vector<std::shared_ptr<Memo>>& memos) {
    if (!comment || memos.empty())
        return;
    exportPassageWithAICommentBackground(comment);
    for (const auto& memo : memos) {
        if (!memo)
            continue;
        if (isImpulse(memo)) {
            exportImpulsWithReferenceAndMetaInfos(memo, PromptCategory::IMPULS_SHORT, true, true);
        } else {
            exportMemoAsComment(memo, true, false);
            if (exportAIMetaInfosCompact(memo, PromptCategory::IMPULS_SHORT))
                builder.newStyleParagraph("kaAIDocumentationReference");
        }
    }
}

// --- content --------------------------------------------------------------------------------

void DocxAIDocumentationExporter::exportTokensWithInlineMemos(const TokenList& tokens,
                                                              bool analyzed) {
    // Comments already written, shared with exportCompletedInlineComments for the whole run. A
    // comment can span several tokens and would otherwise be printed again after a later one.
    std::set<const Comment*> done;
    bool first = true;
    bool afterComment = false;
    // Set while leading blanks still have to be removed after an inline comment, which can take
    // more than one token.
    bool trimPending = false;
    bool opened = false;
    for (const auto& token : tokens) {
        bool trim = trimPending;
        // A new paragraph is also needed after an inline comment, since the builder is then still
        // in the memo's paragraph and the running text would continue there.
        if (first || token.isParaStart() || afterComment) {
            builder.newStandardParagraph();
            opened = true;
            // Text that resumes after a comment loses its leading blanks; a regular paragraph
            // start keeps them, even if trimming was still pending.
            trim = afterComment;
        }
        if (token.isNewline())
            builder.newLine();
        unsigned int flags = getStylings(token, true);
        if (analyzed)
            flags |= DocxParagraph::FLAG_ITALIC;
        std::string value = docxAIDocumentationExporterUtf8(token.getContent());
        if (trim) {
            trimPending = true;
            if (!value.empty()) {
                const auto kept = value.find_first_not_of(" \t\r");
                // A token of blanks alone becomes empty and leaves trimming pending. After a
                // comment, the tokens " " and " and" thus come out as "" and "and".
                if (kept == std::string::npos) {
                    value.clear();
                } else {
                    value.erase(0, kept);
                    trimPending = false;
                }
            }
        } else {
            trimPending = false;
        }
        builder.addText(value, static_cast<unsigned char>(flags));
        // Takes back a paragraph that is still empty after its token. isParaEmpty returns an
        // optional, and comparing it with true means that a missing answer does not count as
        // empty.
        if (opened && builder.isParaEmpty() == std::optional<bool>(true)) {
            builder.removeLastParagraph();
            opened = false;
        }
        const std::size_t before = done.size();
        // Runs after the token's text, so a memo appears below the words it refers to. A grown set
        // shows that a comment was completed here and that the next token has to open a new
        // paragraph.
        exportCompletedInlineComments(token, done);
        afterComment = done.size() > before;
        first = false;
    }
}

// Writes the comments that overlap the token and end within it. With tokens 0 to 20 and 20 to 30,
// a comment from 10 to 25 is passed over at the first, because 25 > 20, and written after the
// second.
void DocxAIDocumentationExporter::exportCompletedInlineComments(const DocumentToken& token,
                                                                std::set<const Comment*>& done) {
    for (const auto& comment :
         PassageRegistry::getComments(token.getDocument().get(), token.getRange())) {
        if (!comment || done.count(comment.get()) || comment->getEnd() > token.getEnd())
            continue;
        exportCommentMemo(comment);
        done.insert(comment.get());
    }
}

// Writes the memos of an inline comment as memo paragraphs, with impulses in the AI variant.
// exportMemoAsComment drops those without content.
void DocxAIDocumentationExporter::exportCommentMemo(const std::shared_ptr<Comment>& comment) {
    for (const auto& memo : comment->getMemos(Memoable::memosAndImpulses()))
        exportMemoAsComment(memo, true, isImpulse(memo));
}

// Writes a memo's text in one of three paragraph kinds: comment, memo or AI comment memo.
// aiImpulse has an effect only together with asMemo. A paragraph is opened where a token starts
// one, so the choice applies to each paragraph of a longer memo.
void DocxAIDocumentationExporter::exportMemoAsComment(const std::shared_ptr<Memo>& memo,
                                                      bool asMemo, bool aiImpulse) {
    if (!memo || memo->getContentLength() == 0)
        return;
    // The token list is a reference obtained from this tokenizer, so the tokenizer has to stay in
    // scope until the loop is done.
    DocumentTokenizer tokenizer(memo, TimestampStyle::OWN, true);
    const auto& tokens = tokenizer.getAllTokens();
    if (tokenizer.withWarnings())
        withWarnings_ = true;
    for (const auto& token : tokens) {
        if (token.isParaStart()) {
            if (!asMemo)
                builder.newCommentParagraph();
            else if (aiImpulse)
                builder.newAICommentMemoParagraph();
            else
                builder.newMemoParagraph();
        }
        if (token.isNewline())
            builder.newLine();
        builder.addText(docxAIDocumentationExporterUtf8(token.getContent()),
                        static_cast<unsigned char>(getStylings(token, true)));
    }
}

// Writes a document in impulse paragraphs, indented or not, and can leave out a version line at
// the start. A null document writes nothing.
void DocxAIDocumentationExporter::exportWithAIBackground(const std::shared_ptr<Document>& document,
                                                         bool stripVersionLine, bool indented) {
    if (!document)
        return;
    const TokenList tokens = cachedTokens(document);
    auto it = tokens.begin();
    if (stripVersionLine) {
        std::string head;
        // The prefix may be spread over several tokens, so the start of the first line is joined
        // before it is compared. The scan ends at a line break or once more than 80 bytes are
        // collected, so a long first line is not converted in full.
        for (auto t = tokens.begin(); t != tokens.end() && !t->isNewline(); ++t) {
            head += docxAIDocumentationExporterUtf8(t->getContent());
            if (head.size() > 80)
                break;
        }
        const auto kept = head.find_first_not_of(" \t\r");
        // Leading blanks are skipped; 14 is the length of "Prompt Version".
        if (kept != std::string::npos && head.compare(kept, 14, "Prompt Version") == 0) {
            while (it != tokens.end() && !it->isNewline())
                ++it;
            if (it != tokens.end())
                ++it;
        }
    }
    bool first = true;
    for (; it != tokens.end(); ++it) {
        // After a version line has been skipped, the first remaining token need not be a paragraph
        // start, so the first one opens a paragraph in either case.
        if (first || it->isParaStart()) {
            if (indented)
                builder.newStyleParagraph("kaAIImpulseIndented");
            else
                builder.newAIImpulseParagraph();
        }
        first = false;
        if (it->isNewline())
            builder.newLine();
        builder.addText(docxAIDocumentationExporterUtf8(it->getContent()),
                        static_cast<unsigned char>(getStylings(*it, false)));
    }
}

// Marks the passage through a flag on its runs, not through the paragraph style as
// exportWithAIBackground does, so the paragraphs stay standard ones and the tokens keep their own
// styling.
void DocxAIDocumentationExporter::exportPassageWithAICommentBackground(
    const std::shared_ptr<Passage>& passage) {
    bool first = true;
    for (const auto& token : buildPassageTokens(passage)) {
        if (first || token.isParaStart())
            builder.newStandardParagraph();
        first = false;
        if (token.isNewline())
            builder.newLine();
        builder.addText(
            docxAIDocumentationExporterUtf8(token.getContent()),
            static_cast<unsigned char>(getStylings(token, false) | DocxParagraph::FLAG_AI_COMMENT));
    }
}

// Writes an impulse followed by its source reference and its models and prompts. The indented
// form, used below AI comments, hands these details to exportImpulsMetaInfosWithAIBackground and
// ends there; the other form writes them as plain reference paragraphs.
void DocxAIDocumentationExporter::exportImpulsWithReferenceAndMetaInfos(
    const std::shared_ptr<Memo>& impulse, PromptCategory category, bool stripVersionLine,
    bool indented) {
    if (!impulse)
        return;
    exportWithAIBackground(impulse, stripVersionLine, indented);
    if (indented) {
        exportImpulsMetaInfosWithAIBackground(impulse, category);
        return;
    }
    const kastr reference = impulse->getReferenceString(Range(0, impulse->getContentLength()));
    if (!reference.empty()) {
        builder.addParagraphProperty(DOCX_AI_DOCUMENTATION_EXPORTER_KEEP_NEXT);
        builder.newStyleParagraph("kaAIDocumentationReference");
        builder.addText("(" + docxAIDocumentationExporterUtf8(reference) + ")");
    }
    exportAIMetaInfosCompact(impulse, category);
    // Opens one more reference paragraph without text, whether or not a reference or model line
    // was written above it.
    builder.newStyleParagraph("kaAIDocumentationReference");
}

// Indented counterpart of the reference and model lines. The text gets a character style in
// addition to the paragraph style, and a line without content is left out along with its
// paragraph.
void DocxAIDocumentationExporter::exportImpulsMetaInfosWithAIBackground(
    const std::shared_ptr<Memo>& impulse, PromptCategory category) {
    if (!impulse)
        return;
    const kastr reference = impulse->getReferenceString(Range(0, impulse->getContentLength()));
    if (!reference.empty()) {
        builder.addParagraphProperty(DOCX_AI_DOCUMENTATION_EXPORTER_KEEP_NEXT);
        builder.newStyleParagraph("kaAIImpulseMetaIndented");
        builder.addTextWithCharStyle("(" + docxAIDocumentationExporterUtf8(reference) + ")",
                                     "kaAIImpulseMetaChar");
    }
    const std::string compact = buildCompactAIMetaInfoText(impulse, category);
    if (!compact.empty()) {
        builder.addParagraphProperty(DOCX_AI_DOCUMENTATION_EXPORTER_KEEP_NEXT);
        builder.newStyleParagraph("kaAIImpulseMetaIndented");
        builder.addTextWithCharStyle(compact, "kaAIImpulseMetaChar");
    }
}
