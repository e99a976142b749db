/*
 * Turns the block chain of an analysis view into docx paragraphs. exportPassageTextArea works in
 * two passes: it collects the token lists and reference line of each leader group, then writes
 * group by group, since a memo's paragraph style and source line depend on whether its group shows
 * text anywhere. openMemoParagraph makes that style choice for a group, while
 * openShownMemoParagraph makes it for views where no group is involved. exportAreaComment is
 * separate from this path and serves the comment areas.
 */
#include "export/views/DocxViewExporterBase.h"

#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "editorcore/Block.h"
#include "utils/Converter.h"

#include <vector>

namespace {

bool docxViewExporterBaseIsMemoDocument(const std::shared_ptr<Document>& document) {
    return std::dynamic_pointer_cast<Memo>(document) != nullptr;
}

bool isExactAIImpuls(const std::shared_ptr<Memo>& memo) {
    return memo && memo->matchesExactType(DataItemType::AIImpuls);
}

/// One group of blocks of the view: its passages' tokens and its reference line.
struct TokenOrigin {
    DocxViewExporterBase::TokenLists tokenLists;
    kastr reference;
};

} // namespace

DocxViewExporterBase::TokenLists
DocxViewExporterBase::buildBlockTokenList(const BlockUtils::BlockList& blocks) {
    TokenLists lists;
    for (const auto& passage : BlockUtils::buildBlockPassages(blocks))
        lists.push_back(buildPassageTokens(passage));
    return lists;
}

// The impulse area is tested first, so it wins over the owner's type. Indented or memo styles need
// text in the group as well as a fitting owner; a memo of an ordinary comment gets the memo style
// beside its text, but the comment style when the group shows memos alone. Both calls come from
// branches that have already found the document to be a memo.
void DocxViewExporterBase::openMemoParagraph(DocxBuilder& target,
                                             const std::shared_ptr<Document>& document,
                                             bool groupHasText) const {
    const auto memo = std::dynamic_pointer_cast<Memo>(document);
    const auto owner = memo ? memo->getOwner().lock() : nullptr;
    const bool aiCommentOwner = owner && owner->matchesExactType(DataItemType::AIComment);
    const bool commentOwner = owner && owner->matchesExactType(DataItemType::Comment);
    if (hasAIImpulsArea(memo)) {
        if (groupHasText && aiCommentOwner)
            target.newStyleParagraph("kaAIImpulseIndented");
        else
            target.newAIImpulseParagraph();
    } else if (groupHasText && aiCommentOwner) {
        target.newAICommentMemoParagraph();
    } else if (groupHasText && commentOwner) {
        target.newMemoParagraph();
    } else {
        target.newCommentParagraph();
    }
    // Runs after whichever paragraph was opened above. openShownMemoParagraph has no such step.
    addCodeMemoBorder(target, memo);
}

// Unlike openMemoParagraph this asks only for the memo's owner: under an AI comment the indented
// or AI comment style is used whether or not text stands nearby, and memos with any other owner
// fall to the plain memo style.
void DocxViewExporterBase::openShownMemoParagraph(DocxBuilder& target,
                                                  const std::shared_ptr<Document>& document) const {
    const auto memo = std::dynamic_pointer_cast<Memo>(document);
    if (!memo)
        return;
    const auto owner = memo->getOwner().lock();
    const bool aiComment = owner && owner->matchesExactType(DataItemType::AIComment);
    if (hasAIImpulsArea(memo)) {
        if (aiComment)
            target.newStyleParagraph("kaAIImpulseIndented");
        else
            target.newAIImpulseParagraph();
    } else if (aiComment) {
        target.newAICommentMemoParagraph();
    } else {
        target.newMemoParagraph();
    }
}

void DocxViewExporterBase::exportPassageTextArea(DocxBuilder& target, const Block* startBlock) {
    if (!startBlock)
        return;
    // Gathering: one origin per group of blocks that share a leader. The walk only reads.
    std::vector<TokenOrigin> origins;
    for (const auto& blocks :
         BlockUtils::buildBlockLists(const_cast<Block*>(startBlock), BlockUtils::sameLeader))
        origins.push_back({buildBlockTokenList(blocks), BlockUtils::buildReferenceString(blocks)});

    // Writing. The memo document written last is carried across groups, so that two memos of
    // one document in a row get no spacer between them.
    std::shared_ptr<Document> previousMemo;
    for (const TokenOrigin& origin : origins) {
        const std::string reference = Converter::kastr2str(origin.reference);
        // Settled over the whole group before anything is written, because a memo may come before
        // the text it belongs to. The first token's document stands for its whole list.
        bool hasText = false;
        for (const auto& tokens : origin.tokenLists)
            if (!tokens.empty() &&
                !docxViewExporterBaseIsMemoDocument(tokens.front().getDocument()))
                hasText = true;
        bool wroteStandard = false;
        bool afterMemo = false;
        for (const auto& tokens : origin.tokenLists) {
            if (tokens.empty())
                continue;
            const DocumentToken& first = tokens.front();
            const auto document = first.getDocument();
            const bool inMemo = docxViewExporterBaseIsMemoDocument(document);
            bool trim = afterMemo && !inMemo;
            bool reopen = false;
            ParagraphKind kind;
            if (inMemo) {
                // The spacer separates different memos only. previousMemo is null after text,
                // after a written source line and after a reference line, so none is added there.
                if (previousMemo && previousMemo != document)
                    insertMemoDocumentSpace(target);
                openMemoParagraph(target, document, hasText);
                kind = ParagraphKind::MEMO;
            } else {
                target.newStandardParagraph();
                kind = ParagraphKind::STANDARD;
                wroteStandard = true;
            }
            for (const auto& token : tokens) {
                if (token.isParaStart() && token != first) {
                    if (inMemo) {
                        openMemoParagraph(target, document, hasText);
                        kind = ParagraphKind::MEMO;
                    } else {
                        target.newStandardParagraph();
                        kind = ParagraphKind::STANDARD;
                        wroteStandard = true;
                    }
                } else if (reopen) {
                    target.newStandardParagraph();
                }
                if (token.isNewline())
                    target.newLine();
                addTokenText(target, token, getStylings(token, true), trim);
                // Only standard paragraphs are withdrawn when empty; memo paragraphs stay, so an
                // empty line inside a memo is kept. The next token opens a new standard paragraph
                // unless it does so as a paragraph start.
                reopen = kind == ParagraphKind::STANDARD &&
                         target.isParaEmpty() == std::optional<bool>(true);
                if (reopen)
                    target.removeLastParagraph();
            }
            bool wroteSource = false;
            // Only a group without text gets source lines for its memos. AI impulses and other
            // memos take different writers, and both receive the range that the tokens cover.
            if (inMemo && !hasText) {
                const auto memo = std::dynamic_pointer_cast<Memo>(document);
                wroteSource = isExactAIImpuls(memo)
                                  ? exportAIImpulsSourceMeta(target, memo, false,
                                                             AIImpulsMetaParts::SOURCE_ONLY,
                                                             shownRangeOf(tokens))
                                  : exportMemoSourceMeta(target, memo, false, shownRangeOf(tokens));
            }
            afterMemo = inMemo;
            // A written source line already separates this memo from the next. With memos M and N
            // in a row, N gets a spacer only if no source line was written for M.
            previousMemo = inMemo && !wroteSource ? document : nullptr;
        }
        // Stays set even if the standard paragraph was removed again as empty. The reset matters
        // when the group ended with a memo: the reference line now stands between it and a memo of
        // the next group.
        if (wroteStandard) {
            exportDocumentReference(target, reference);
            previousMemo = nullptr;
        }
    }
}

void DocxViewExporterBase::exportAreaComment(DocxBuilder& target,
                                             const std::shared_ptr<Memo>& memo) {
    if (!memo)
        return;
    exportComment(target, memo, true);
    const auto owner = memo->getOwner().lock();
    if (owner && (owner->matchesExactType(DataItemType::AllMemoCode) ||
                  owner->matchesExactType(DataItemType::AllAIMemoCode)))
        exportMemoSourceMeta(target, memo, false, Range::NULL_RANGE);
}
