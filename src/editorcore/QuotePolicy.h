#pragma once

#include "utils/kastr.h"

#include <vector>

class Block;
class Document;

/// The margins around a quote line, already scaled to the screen.
struct QuoteMargins {
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// Decides the quote lines and follow-up links under blocks: which blocks show one, their
/// texts and placement, and which blocks change their quote line when a block is inserted
/// (they are marked dirty). The editor's policies implement it with the editor window; the
/// defaults show nothing.
class QuotePolicy {
public:
    /// Where the quote line stands: inside the memo surface or outside, below it.
    enum Placement { INSIDE = 0, OUTSIDE = 1 };

    virtual ~QuotePolicy() = default;
    virtual std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block* block) = 0;

    /// Whether a quote line follows the block's text.
    virtual bool shouldShowQuote(const Block&) { return false; }
    /// The quote line's label (where the quoted text comes from).
    virtual kastr generateLabel(const Block&) { return {}; }
    virtual Placement getQuotePlacement(const Block&) { return INSIDE; }
    /// Whether a click on the quote line opens its source.
    virtual bool isQuoteClickable(const Block&) { return false; }
    virtual QuoteMargins getQuoteStyles(const Block&) { return {}; }
    /// Whether a follow-up link follows the block (an AI impulse's next question).
    virtual bool shouldShowFollowUp(const Block&) { return false; }
    /// The link's text.
    virtual kastr generateFollowUpLink(const Block&) { return {}; }
    /// The lead-in shown in front of the link when there is room for it.
    virtual kastr generateFollowUpText(const Block&) { return {}; }
    /// Whether the block's quote line must be built again after the title or media of the
    /// document changed (the document need not be the block's own).
    virtual bool needsRefreshForDocumentChange(const Block&, const Document&) { return false; }
};
