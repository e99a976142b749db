#pragma once

#include "editorcore/BlockUtils.h"
#include "export/docx/DocxExporterBase.h"

#include <list>

class Block;

/// The base of the exporters of what an analysis view shows in its editor: the token lists of
/// the editor's blocks and the passage text area that the selection, search and summary
/// exports share. The blocks are only read; they and the project must not change while an
/// export runs (the GUI thread waits for it).
class DocxViewExporterBase : public DocxExporterBase {
public:
    using TokenLists = std::list<TokenList>;

    /// One token list per passage that the blocks form (blocks divided only by block
    /// separators make one passage), in block order, each from the cached tokenizer of its
    /// document: a document is tokenized once however many passages come from it.
    TokenLists buildBlockTokenList(const BlockUtils::BlockList& blocks);

    /// The passages of the chain from the start block as the view's editor groups them: per
    /// group of blocks with one leader its passages (standard paragraphs for texts, memo
    /// paragraphs for memos, a memo shown alone with its source line) and, after a group that
    /// showed text, the group's reference line. A null start block writes nothing; empty
    /// token lists are passed over.
    void exportPassageTextArea(DocxBuilder& target, const Block* startBlock);

    /// A memo of a comment area: its paragraphs with comment shading and, for a memo of the
    /// all-memos or all-AI-impulses code, the line telling where it is attached.
    void exportAreaComment(DocxBuilder& target, const std::shared_ptr<Memo>& memo);

protected:
    /// Opens the paragraph of a memo or AI impulse shown on its own in a view's editor: an AI
    /// impulse area in the AI impulse style (indented under an AI comment), other memos in the
    /// AI comment's memo style or the memo style. A memo whose owner is gone counts as one
    /// without an AI comment. Nothing for a document that is no memo.
    void openShownMemoParagraph(DocxBuilder& target,
                                const std::shared_ptr<Document>& document) const;

private:
    enum class ParagraphKind { STANDARD, MEMO };
    void openMemoParagraph(DocxBuilder& target, const std::shared_ptr<Document>& document,
                           bool groupHasText) const;
};
