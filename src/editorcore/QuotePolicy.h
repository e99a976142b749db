#pragma once

#include "utils/kastr.h"

#include <vector>

class Block;
class Document;
class Passage;

/// The margins around a quote line in pixels.
struct QuoteMargins {
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// The look of a policy's quote lines: its theme value and the margins that theme gives, in
/// unscaled pixels. The editor scales them with its own factor when it lays a quote out.
class QuoteStyles {
public:
    /// Default and static-source quotes, and a composite whose members show none.
    static constexpr int DEFAULT_THEME = 34;
    /// Quotes of an AI dialog's chat: a bottom margin of 20.
    static constexpr int CHAT_THEME = 35;
    /// Quotes of AI impulses: a right margin of 12.
    static constexpr int IMPULSE_THEME = 36;

    explicit QuoteStyles(int theme = DEFAULT_THEME);
    /// Styles of no known theme with the given margins.
    QuoteStyles(int theme, const QuoteMargins& base) : theme(theme), base(base) {}

    int getTheme() const { return theme; }
    const QuoteMargins& getBaseMargins() const { return base; }
    /// The margins for a screen scale factor (rounded half away from zero).
    QuoteMargins getScaledMargins(double scale) const;

private:
    int theme;
    QuoteMargins base;
};

/// Decides the quote lines and follow-up links under blocks: which blocks show one, their
/// texts, styles and placement, what a click on a quote does, and which blocks change their
/// quote line when a block or a passage is inserted (the editor lays them out again). Each
/// editor holds one policy and gives every block a plain pointer to it. The defaults show
/// nothing. GUI thread only.
class QuotePolicy {
public:
    /// Where the quote line stands: inside the memo surface or outside, below it.
    enum Placement { INSIDE = 0, OUTSIDE = 1 };

    virtual ~QuotePolicy() = default;

    /// Whether a quote line follows the block's text.
    virtual bool shouldShowQuote(const Block&) { return false; }
    /// The quote line's label (where the quoted text comes from).
    virtual kastr generateLabel(const Block&) { return {}; }
    /// Whether a click on the quote line does something (the line is drawn as a link).
    virtual bool isQuoteClickable(const Block&) { return false; }
    /// A click on the block's quote line, with the editor's search text and `SearchMode` bits.
    virtual void onQuoteClick(const Block&, const kastr& /*searchText*/, int /*searchMode*/) {}
    /// Whether a follow-up link follows the block (an AI impulse's next question).
    virtual bool shouldShowFollowUp(const Block&) { return false; }
    /// The lead-in shown in front of the link when there is room for it.
    virtual kastr generateFollowUpText(const Block&) { return {}; }
    /// The link's text.
    virtual kastr generateFollowUpLink(const Block&) { return {}; }
    /// Whether the block's quote line must be built again after the title or media of the
    /// document changed (the document need not be the block's own).
    virtual bool needsRefreshForDocumentChange(const Block&, const Document&) { return false; }
    virtual QuoteStyles getQuoteStyles(const Block&) { return QuoteStyles(); }
    virtual Placement getQuotePlacement(const Block&) { return OUTSIDE; }
    /// The blocks whose quote line may have changed because the block was inserted.
    virtual std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block*) { return {}; }
    /// The blocks, from the list's first block on, whose quote line may have changed because
    /// the passage was inserted.
    virtual std::vector<Block*> determineAffectedBlocksAfterInsertPassage(const Passage&,
                                                                          Block* /*first*/) {
        return {};
    }
};
