// The editor model's quote lines: the policy it holds and hands to its blocks, the standard
// compositions, re-layouts of the blocks a policy names, and the hit tests and clicks of quote
// lines, follow-up links and play buttons.
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/QuotePolicies.h"

#include "data/ModelLog.h"

#include <utility>

// Both standard compositions list the same two members in the same order; they differ only in the
// flags of the first, which are fixed to true and false here.
std::shared_ptr<QuotePolicy> EditorModel::createDefaultQuotePolicy() {
    return std::make_shared<CompositeQuotePolicy>(std::vector<std::shared_ptr<QuotePolicy>>{
        std::make_shared<AIImpulsQuotePolicy>(true, false),
        std::make_shared<DefaultQuotePolicy>()});
}

std::shared_ptr<QuotePolicy> EditorModel::createTextViewQuotePolicy(bool followUps) {
    return std::make_shared<CompositeQuotePolicy>(std::vector<std::shared_ptr<QuotePolicy>>{
        std::make_shared<AIImpulsQuotePolicy>(followUps, true),
        std::make_shared<DefaultQuotePolicy>()});
}

// A null policy is refused, so `quotePolicy` keeps its value; the click tests below dereference it
// without a check. Blocks are only marked dirty here, and rendering is left to the caller.
void EditorModel::setQuotePolicy(std::shared_ptr<QuotePolicy> policy) {
    if (!policy) {
        logModelWarning("EditorModel::setQuotePolicy: no policy given, the current one stays");
        return;
    }
    if (policy == quotePolicy)
        return;
    // Blocks hold the policy as a raw pointer and the loop below reaches only the chain from
    // `startBlock`. While a buffer chain exists, the replaced policy is therefore kept alive.
    if (bufferStartBlock)
        retiredQuotePolicies.push_back(std::move(quotePolicy));
    quotePolicy = std::move(policy);
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        b->setQuotePolicy(quotePolicy.get());
        b->setDirty();
    }
}

// Brings over blocks that still carry another policy; those already up to date are not marked
// dirty.
void EditorModel::giveQuotePolicyToShownBlocks() {
    for (Block* b = startBlock; b; b = b->getNextBlock())
        if (b->getQuotePolicy() != quotePolicy.get()) {
            b->setQuotePolicy(quotePolicy.get());
            b->setDirty();
        }
    // Released only after the loop, when no block from `startBlock` on points to a retired policy
    // any more.
    retiredQuotePolicies.clear();
}

// Null entries are skipped. All blocks are marked before the single render.
void EditorModel::applyQuoteInvalidation(const std::vector<Block*>& blocks) {
    for (Block* b : blocks)
        if (b)
            b->setDirty();
    if (!blocks.empty())
        renderAll(true, kastr());
}

Block* EditorModel::getFollowUpBlockOn(CorePoint window) const {
    CorePoint origin;
    // Only y scrolls: window y 40 at scroll position 300 is content y 340, and in a block whose
    // origin is at 320 it becomes local y 20.
    const CorePoint content{window.x, window.y + getScrollPosition()};
    Block* block = getBlockOnPoint(content, &origin);
    if (!block || !block->isFollowUpOn({content.x - origin.x, content.y - origin.y}))
        return nullptr;
    return block;
}

bool EditorModel::isImmediateQuoteClickTarget(CorePoint window) const {
    CorePoint origin;
    const CorePoint content{window.x, window.y + getScrollPosition()};
    Block* block = getBlockOnPoint(content, &origin);
    if (!block)
        return false;
    const CorePoint local{content.x - origin.x, content.y - origin.y};
    // A quote counts only when the policy calls it clickable; the play button counts whatever the
    // policy says.
    if (block->isQuoteOn(local) && quotePolicy->isQuoteClickable(*block))
        return true;
    return block->isPlayButtonOn(local);
}

bool EditorModel::clickQuoteAt(CorePoint window) {
    CorePoint origin;
    const CorePoint content{window.x, window.y + getScrollPosition()};
    Block* block = getBlockOnPoint(content, &origin);
    // The block is looked up at the release itself: one rebuilt since the press is never used.
    if (!block || !block->isQuoteOn({content.x - origin.x, content.y - origin.y}) ||
        !quotePolicy->isQuoteClickable(*block))
        return false;
    quotePolicy->onQuoteClick(*block, getSearchString(), getSearchMode());
    return true;
}

void EditorModel::updateQuoteLinkMode(Block& block) const {
    // Asks the block's own policy, which can differ from `quotePolicy` until it is handed over. A
    // block that shows no quote keeps its link mode.
    QuotePolicy* policy = block.getQuotePolicy();
    if (!policy || !policy->shouldShowQuote(block))
        return;
    block.setQuoteLinkMode(policy->isQuoteClickable(block) ? Block::LINKED_QUOTE
                                                           : Block::PLAIN_QUOTE);
}
