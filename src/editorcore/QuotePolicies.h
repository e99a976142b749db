#pragma once

#include "data/DocRange.h"
#include "editorcore/QuotePolicy.h"
#include "utils/Range.h"

#include <memory>
#include <optional>
#include <vector>

class AIMetaInfo;

/// Quote lines of passages that have an origin: under the last visible block of every group
/// (blocks whose style has the quote flag 2), labelled with the group leader's document's
/// reference line for the group's span. A click pins the quote's source on the pin board:
/// the commented passage for a memo of a comment, the anchored destination for an AI dialog's
/// source copy, the span itself otherwise. Without an installed pin board nothing is
/// clickable.
class DefaultQuotePolicy : public QuotePolicy {
public:
    bool shouldShowQuote(const Block& block) override;
    kastr generateLabel(const Block& block) override;
    bool isQuoteClickable(const Block& block) override;
    void onQuoteClick(const Block& block, const kastr& searchText, int searchMode) override;
    bool needsRefreshForDocumentChange(const Block& block, const Document& document) override;
    QuoteStyles getQuoteStyles(const Block&) override { return styles; }

    /// The quoted text in the document the block shows: from the first block of the run of
    /// blocks of that document that ends with the block, to the block's end. Empty for a
    /// null block or a block without document.
    static std::optional<DocRange> computeOriginRange(const Block* block);
    /// The source the quote stands for; empty when there is none (the quote is a plain label).
    static std::optional<DocRange> computeTargetRange(const Block* block);

private:
    QuoteStyles styles{QuoteStyles::DEFAULT_THEME};
};

/// Several policies in a fixed order: for each block the first member that shows a quote
/// answers the quote questions, and the first member that shows a follow-up answers the
/// follow-up questions (it may be another member). Null members are skipped.
class CompositeQuotePolicy : public QuotePolicy {
public:
    explicit CompositeQuotePolicy(std::vector<std::shared_ptr<QuotePolicy>> policies);

    bool shouldShowQuote(const Block& block) override;
    kastr generateLabel(const Block& block) override;
    bool isQuoteClickable(const Block& block) override;
    void onQuoteClick(const Block& block, const kastr& searchText, int searchMode) override;
    bool shouldShowFollowUp(const Block& block) override;
    kastr generateFollowUpText(const Block& block) override;
    kastr generateFollowUpLink(const Block& block) override;
    /// True when any member asks for it.
    bool needsRefreshForDocumentChange(const Block& block, const Document& document) override;
    QuoteStyles getQuoteStyles(const Block& block) override;
    Placement getQuotePlacement(const Block& block) override;
    /// The members' lists joined in member order (duplicates kept).
    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block* block) override;
    std::vector<Block*> determineAffectedBlocksAfterInsertPassage(const Passage& passage,
                                                                  Block* first) override;

    /// The first member that shows a quote for the block, or null.
    QuotePolicy* selectPolicy(const Block& block) const;
    /// The first member that shows a follow-up for the block, or null.
    QuotePolicy* selectFollowUpPolicy(const Block& block) const;

private:
    const std::vector<std::shared_ptr<QuotePolicy>> policies;
};

/// Labels every quote with one fixed document range (the passage a dialog previews); shown
/// where the default policy shows quotes, never clickable, never refreshed.
class StaticSourceQuotePolicy : public DefaultQuotePolicy {
public:
    /// The document may be null: the labels are empty then.
    StaticSourceQuotePolicy(std::shared_ptr<Document> document, const Range& range);

    kastr generateLabel(const Block& block) override;
    bool isQuoteClickable(const Block&) override { return false; }
    void onQuoteClick(const Block&, const kastr&, int) override {}
    bool needsRefreshForDocumentChange(const Block&, const Document&) override { return false; }

private:
    const std::shared_ptr<Document> source;
    const Range range;
};

/// The chat of an AI dialog: every AI answer is closed by a quote naming the language model,
/// every user turn by a quote at the speaker change, and the chat's last block always gets
/// one. A click on an answer's quote pins its AI meta information.
class AIDialogChatQuotePolicy : public QuotePolicy {
public:
    bool shouldShowQuote(const Block& block) override;
    kastr generateLabel(const Block& block) override;
    bool isQuoteClickable(const Block& block) override;
    void onQuoteClick(const Block& block, const kastr& searchText, int searchMode) override;
    bool needsRefreshForDocumentChange(const Block& block, const Document& document) override;
    QuoteStyles getQuoteStyles(const Block&) override { return styles; }
    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block* block) override;
    std::vector<Block*> determineAffectedBlocksAfterInsertPassage(const Passage& passage,
                                                                  Block* first) override;

    /// The next block that shows the same document, or null.
    static Block* findNextChatBlock(const Block* block);
    static std::shared_ptr<AIMetaInfo> getAIMetaInfo(const Block* block);

private:
    QuoteStyles styles{QuoteStyles::CHAT_THEME};
};

/// AI impulses (the AI's memos of an AI comment) shown in an editor: with quotes on, every
/// run of blocks written by one AI answer is closed by a quote naming the model and the
/// system prompt (inside the memo surface); with follow-ups on, a fully shown impulse that
/// no memo follows yet offers the question and the link to write one.
class AIImpulsQuotePolicy : public QuotePolicy {
public:
    explicit AIImpulsQuotePolicy(bool followUps, bool quotes = true);

    bool shouldShowQuote(const Block& block) override;
    kastr generateLabel(const Block& block) override;
    bool isQuoteClickable(const Block& block) override;
    void onQuoteClick(const Block& block, const kastr& searchText, int searchMode) override;
    bool shouldShowFollowUp(const Block& block) override;
    kastr generateFollowUpText(const Block& block) override;
    kastr generateFollowUpLink(const Block& block) override;
    bool needsRefreshForDocumentChange(const Block& block, const Document& document) override;
    QuoteStyles getQuoteStyles(const Block&) override { return styles; }
    Placement getQuotePlacement(const Block&) override { return INSIDE; }
    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block* block) override;
    std::vector<Block*> determineAffectedBlocksAfterInsertPassage(const Passage& passage,
                                                                  Block* first) override;

    /// An AI impulse whose owner, still alive, is an AI comment.
    static bool isAISourceDocument(const Document* document);
    static Block* findNextBlockInSameDocument(const Block* block);
    /// The block is the last of its document, ends at the content's end, and the document's
    /// first block starts at 0.
    static bool isDocumentCompletelyShown(const Block* block);
    /// An AI source document that no plain memo follows in its comment's memo list.
    static bool allowsMemo(const Document* document);
    static std::shared_ptr<AIMetaInfo> getAIMetaInfo(const Block* block);

private:
    QuoteStyles styles{QuoteStyles::IMPULSE_THEME};
    const bool followUps;
    const bool quotes;
};
