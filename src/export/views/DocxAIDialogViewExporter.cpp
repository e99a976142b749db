/*
 * Builds a DOCX from the data of an AI dialog view in the inherited builder and writes it out at
 * the end. The source passage is walked in groups of blocks with the same leader, the chat block
 * by block; both send their tokens through exportTokenList and then try a reference line. These
 * two steps share lastMemoDocument, which tells whether two memos follow each other directly and
 * need a space between them. The comments come last and don't touch that state.
 */
#include "export/views/DocxAIDialogViewExporter.h"

#include "data/Document.h"
#include "data/Memo.h"
#include "editorcore/Block.h"
#include "editorcore/QuotePolicies.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <utility>

namespace {

/// Memos and AI impulses are the documents of kind 2.
bool isMemoDocument(const std::shared_ptr<Document>& document) {
    return document && document->getDocType() == 2;
}

} // namespace

DocxAIDialogViewExporter::DocxAIDialogViewExporter(AIDialogViewExportData data)
    : data_(std::move(data)) {}

void DocxAIDialogViewExporter::doExport(const std::filesystem::path& target) {
    // Both resets let one exporter run again: without them a second export would add to the first
    // one's content, or could put a memo space before its first memo.
    builder = DocxBuilder(docxOptions_);
    lastMemoDocument = nullptr;
    builder.insertHeading(data_.dialogName.empty() ? Converter::wxstr2str(uiText("AI_DIALOG"))
                                                   : Converter::kastr2str(data_.dialogName),
                          1);
    insertHybridInterpretationHint(builder);
    if (data_.sourceStartBlock) {
        builder.newStandardParagraph();
        // w:spacing counts in twentieths of a point, so 480 is 24 points: below this spacer before
        // the passage, above the other one after it.
        builder.addParagraphProperty("<w:spacing w:before=\"0\" w:after=\"480\"/>");
        // The line for the whole passage is a fallback for when no group wrote a line of its own.
        // The call must stay first in the condition, since it is also what writes the passage.
        if (!exportEditorArea(data_.sourceStartBlock, true, ReferenceMode::TEXT_REFERENCE) &&
            !data_.sourceReference.empty())
            exportReference(data_.sourceReference, false);
        builder.newStandardParagraph();
        builder.addParagraphProperty("<w:spacing w:before=\"480\" w:after=\"0\"/>");
    }
    if (data_.chatStartBlock)
        exportChatArea(data_.chatStartBlock);
    if (hasExportableComments(data_.comments)) {
        builder.insertHeading(Converter::wxstr2str(uiText("COMMENT")), 2);
        exportCommentArea(data_.comments);
    }
    builder.writeDocx(target);
}

bool DocxAIDialogViewExporter::exportEditorArea(const Block* startBlock, bool sourceStyle,
                                                ReferenceMode mode) {
    if (!startBlock)
        return false;
    bool wroteReference = false;
    // The walk only reads the blocks.
    for (const auto& blocks :
         BlockUtils::buildBlockLists(const_cast<Block*>(startBlock), BlockUtils::sameLeader)) {
        for (const auto& tokens : buildBlockTokenList(blocks))
            exportTokenList(tokens, sourceStyle);
        // Set only on success, not assigned from each call: with a line for the first group and
        // none for the second, the result must stay true.
        if (exportReference(blocks, mode))
            wroteReference = true;
    }
    return wroteReference;
}

void DocxAIDialogViewExporter::exportChatArea(const Block* startBlock) {
    for (const Block* block = startBlock; block; block = block->getNextBlock()) {
        // A list of one block each, because the label is taken from the last block of a list: in a
        // longer list the quotes of the earlier blocks would get no label.
        const BlockUtils::BlockList single{const_cast<Block*>(block)};
        for (const auto& tokens : buildBlockTokenList(single))
            exportTokenList(tokens, false);
        exportReference(single, ReferenceMode::CHAT_REFERENCE);
    }
}

void DocxAIDialogViewExporter::openParagraph(const std::shared_ptr<Document>& document,
                                             bool sourceStyle) {
    // The memo test comes first, so a memo inside the source passage keeps its memo look even with
    // sourceStyle on.
    if (isMemoDocument(document))
        openShownMemoParagraph(builder, document);
    else if (sourceStyle)
        builder.newStyleParagraph("kaAIDialogSource");
    else
        builder.newStandardParagraph();
}

void DocxAIDialogViewExporter::exportTokenList(const TokenList& tokens, bool sourceStyle) {
    // Returning here leaves lastMemoDocument as it was, so memos on both sides of an empty list
    // still count as neighbours.
    if (tokens.empty())
        return;
    const DocumentToken& first = tokens.front();
    const auto document = first.getDocument();
    const bool inMemo = isMemoDocument(document);
    // Space goes only between two different memos in a row; a further token list of the same memo
    // joins on without it.
    if (inMemo && lastMemoDocument && lastMemoDocument != document)
        insertMemoDocumentSpace(builder);
    openParagraph(document, sourceStyle);
    // Memo paragraphs stay even when empty, as the view shows them; a source or chat paragraph
    // left empty is dropped, and the next token opens a fresh one of its kind instead of
    // running on in the paragraph before.
    const bool removable = !inMemo;
    bool reopen = false;
    for (const auto& token : tokens) {
        // The first token's paragraph is already open. Reopening covers tokens that start no
        // paragraph themselves: if an empty first token had its paragraph removed, a following
        // "abc" gets a new one here.
        if ((token.isParaStart() && token != first) || reopen)
            openParagraph(document, sourceStyle);
        if (token.isNewline())
            builder.newLine();
        bool trim = false;
        addTokenText(builder, token, getStylings(token, true), trim);
        // The builder's answer is an optional; one without a value compares unequal to true, so a
        // paragraph is removed only when it is known to be empty.
        reopen = removable && builder.isParaEmpty() == std::optional<bool>(true);
        if (reopen)
            builder.removeLastParagraph();
    }
    lastMemoDocument = inMemo ? document : nullptr;
}

bool DocxAIDialogViewExporter::exportReference(const BlockUtils::BlockList& blocks,
                                               ReferenceMode mode) {
    switch (mode) {
    case ReferenceMode::TEXT_REFERENCE:
        return exportReference(BlockUtils::buildReferenceString(blocks), true);
    case ReferenceMode::CHAT_REFERENCE:
        return exportReference(buildAIDialogChatReferenceString(blocks), false);
    }
    return exportReference(kastr(), false);
}

bool DocxAIDialogViewExporter::exportReference(const kastr& text, bool sourceMeta) {
    if (text.empty())
        return false;
    // Must come before the new paragraph is opened: the property belongs to the paragraph written
    // last, which then stays on the same page as its reference line.
    builder.addParagraphProperty("<w:keepNext/>");
    if (sourceMeta) {
        builder.newStyleParagraph("kaAIDialogSourceMeta");
        builder.addTextWithCharStyle(runText(text), "kaAIImpulseMetaChar");
    } else {
        builder.newStyleParagraph("kaAIDialogChatSourceMeta");
        builder.addText(runText(text));
    }
    // The reference line now separates the memos before and after it, so the next memo needs no
    // extra space.
    lastMemoDocument = nullptr;
    return true;
}

kastr DocxAIDialogViewExporter::buildAIDialogChatReferenceString(
    const BlockUtils::BlockList& blocks) const {
    if (blocks.empty() || !blocks.back())
        return {};
    // The view's own policy decides where its chat shows quotes: the export's label lines are
    // exactly the view's.
    AIDialogChatQuotePolicy policy;
    const Block& last = *blocks.back();
    return policy.shouldShowQuote(last) ? policy.generateLabel(last) : kastr();
}

// Uses the same test as exportCommentArea, so that the "Comment" heading appears exactly when a
// comment follows. Change both together.
bool DocxAIDialogViewExporter::hasExportableComments(
    const std::vector<std::shared_ptr<Memo>>& memos) const {
    for (const auto& memo : memos)
        if (memo && memo->getContentLength() > 0)
            return true;
    return false;
}

void DocxAIDialogViewExporter::exportCommentArea(const std::vector<std::shared_ptr<Memo>>& memos) {
    for (const auto& memo : memos)
        if (memo && memo->getContentLength() > 0)
            exportComment(builder, memo, true);
}
