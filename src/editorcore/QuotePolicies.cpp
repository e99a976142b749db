/*
 * Decides which editor blocks are followed by a quote line or a follow-up line, what these say and
 * what a click pins. The answers are not stored: the policies work them out on each call from the
 * chain of blocks, the group leader and the registries, so they follow the present layout. Label,
 * click target and refresh test of the default policy start from the same group span, while the
 * two AI policies compare the AI meta information of a block with that of the next block of its
 * document. Because a block's answer depends on its successor, the policies for AI text also
 * report the preceding block as affected when a block or passage is inserted. The composite policy
 * puts several of them behind one interface and passes a question on to the first member that
 * applies.
 */
#include "editorcore/QuotePolicies.h"

#include "analysis/Pinable.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <cmath>
#include <utility>

// --- styles ------------------------------------------------------------------------------------

QuoteStyles::QuoteStyles(int theme) : theme(theme) {
    // The chat theme changes the bottom margin and the impulse theme the right one; any other
    // theme keeps the base margins as they are initialised.
    if (theme == CHAT_THEME)
        base.bottom = 20;
    else if (theme == IMPULSE_THEME)
        base.right = 12;
}

QuoteMargins QuoteStyles::getScaledMargins(double scale) const {
    // Each margin is rounded to the nearest pixel by itself: a base of 20 at scale 1.25 gives 25,
    // and 12 at 1.3 gives 15.6, hence 16.
    const auto scaled = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    return {scaled(base.top), scaled(base.right), scaled(base.bottom)};
}

namespace {

// Null stands both for a missing block and for a block without document, so callers can compare
// documents without testing the block first. The raw pointer does not keep the document alive.
const Document* docOf(const Block* block) {
    return block ? block->getDocument().get() : nullptr;
}

const Block* leaderOf(const Block& block) {
    return block.getGroupLeader();
}

/// The last block, from the given one back, that shows the leader's document: the end of the
/// group's span. Null without leader, leader document or such a block.
const Block* spanEnd(const Block& block) {
    const Block* leader = leaderOf(block);
    if (!leader || !docOf(leader))
        return nullptr;
    // Trailing blocks of other documents are stepped over. For a group showing A, A, B with its
    // leader in A, the walk from B ends at the second A. It compares documents alone and does not
    // stop at the leader, which is why groupSpan checks the order of the positions afterwards.
    const Block* end = &block;
    while (end && docOf(end) != docOf(leader))
        end = end->getPrevBlock();
    return end;
}

/// The range from the group leader's start to the end of the last block of the leader's
/// document; empty when there is none.
std::optional<Range> groupSpan(const Block& block) {
    const Block* end = spanEnd(block);
    if (!end)
        return std::nullopt;
    const int start = leaderOf(block)->getStart();
    // The block found can lie before the leader; a range built from it would have a negative
    // length. Normally a leader starting at 40 and a last block ending at 55 give start 40 and
    // length 15.
    if (end->getEnd() < start)
        return std::nullopt;
    return Range(start, end->getEnd() - start);
}

kastr ui(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

// Null is accepted and pins nothing, so the click handlers can pass on their lookup result
// unchecked. The pin carries an empty origin and no search text.
void pinAIMetaInfo(const std::shared_ptr<AIMetaInfo>& info) {
    if (info)
        PinRequests::get().addPinable(Pinable(info), DocRange(), kastr(), 0);
}

/// An AI meta information that is still registered.
bool isLiveAIMetaInfo(const std::shared_ptr<MetaInfo>& info) {
    // The cast comes first, so a null pointer or another kind of meta information is turned down
    // before the registry is asked.
    return std::dynamic_pointer_cast<AIMetaInfo>(info) && MetaInfoRegistry::getItem(info.get());
}

std::shared_ptr<AIMetaInfo> firstAIMetaInfo(const Block* block) {
    if (!block || !docOf(block))
        return nullptr;
    const auto ranges = PassageRegistry::getMetaInfoRanges(
        docOf(block), block->getRange(),
        [](const MetaInfoRange& range) { return isLiveAIMetaInfo(range.getMetaInfo()); });
    // When several AI ranges touch the block, the first in the registry's list decides. The filter
    // has let through nothing but AI meta information, so the cast of the front entry succeeds.
    return ranges.empty() ? nullptr
                          : std::dynamic_pointer_cast<AIMetaInfo>(ranges.front()->getMetaInfo());
}

/// Every block of the passage's document from the first on whose range intersects the
/// passage's, each followed by its previous block of the same document.
std::vector<Block*> blocksOfAIRange(const Passage& passage, Block* first) {
    std::vector<Block*> result;
    const auto* range = dynamic_cast<const MetaInfoRange*>(&passage);
    if (!range || !isLiveAIMetaInfo(range->getMetaInfo()))
        return result;
    for (Block* b = first; b; b = b->getNextBlock()) {
        // The walk goes on after a block that does not match, because blocks of other documents
        // may stand between two blocks of this one.
        if (docOf(b) != passage.getDocument().get() ||
            !b->getRange().intersects(passage.getRange()))
            continue;
        result.push_back(b);
        // The previous block may have closed its run until now and has to be asked again. The list
        // can hold a block twice: if the passage covers blocks 2 and 3 of one document, the result
        // is 2, 1, 3, 2.
        if (Block* previous = b->getPrevBlockForSameDoc())
            result.push_back(previous);
    }
    return result;
}

// A block inserted behind another of the same document can take over its place as the last one, so
// the quote under the earlier block may have to go.
std::vector<Block*> previousOfSameDoc(const Block* block) {
    Block* previous = block ? block->getPrevBlockForSameDoc() : nullptr;
    return previous ? std::vector<Block*>{previous} : std::vector<Block*>{};
}

} // namespace

// --- default -----------------------------------------------------------------------------------

bool DefaultQuotePolicy::shouldShowQuote(const Block& block) {
    // The style is tested as a bit mask: 2 and 3 carry the quote flag, 4 does not.
    return (block.getStyle() & 2) && block.isGroupEnder();
}

kastr DefaultQuotePolicy::generateLabel(const Block& block) {
    const auto span = groupSpan(block);
    // A span exists only if the leader and its document do, so both can be dereferenced here
    // without a further test. The same holds in computeTargetRange.
    return span ? docOf(leaderOf(block))->getReferenceString(*span) : kastr();
}

bool DefaultQuotePolicy::isQuoteClickable(const Block& block) {
    return PinRequests::isInstalled() && computeTargetRange(&block).has_value();
}

void DefaultQuotePolicy::onQuoteClick(const Block& block, const kastr& searchText, int searchMode) {
    const auto target = computeTargetRange(&block);
    if (!target)
        return;
    const DocRange origin = computeOriginRange(&block).value_or(DocRange());
    // If the target lies in the text of an AI meta information, the whole information is pinned in
    // place of the range. If that information can no longer be had, the range is pinned as usual.
    if (const auto* prompt = dynamic_cast<const AIMetaInfoText*>(target->getDocument().get()))
        if (const auto info = prompt->getAIMetaInfo()) {
            PinRequests::get().addPinable(Pinable(info), origin, searchText, searchMode);
            return;
        }
    PinRequests::get().addPinable(Pinable(*target), origin, searchText, searchMode);
}

bool DefaultQuotePolicy::needsRefreshForDocumentChange(const Block& block,
                                                       const Document& document) {
    // Two documents can matter: the leader's supplies the label, and the target's supplies the
    // passage a click pins. For a memo of a comment they can differ, so both are compared.
    const Block* leader = leaderOf(block);
    if (leader && docOf(leader) == &document)
        return true;
    const auto target = computeTargetRange(&block);
    return target && target->getDocument().get() == &document;
}

std::optional<DocRange> DefaultQuotePolicy::computeOriginRange(const Block* block) {
    if (!block || !docOf(block))
        return std::nullopt;
    const Block* first = block;
    // The run ends at the first block of another document. With A 0-10, B, A 10-20, A 20-35 the
    // walk from the last block stops at the second A block and gives start 10 and length 25.
    while (first->getPrevBlock() && docOf(first->getPrevBlock()) == docOf(block))
        first = first->getPrevBlock();
    return DocRange(block->getDocument(),
                    Range(first->getStart(), block->getEnd() - first->getStart()));
}

std::optional<DocRange> DefaultQuotePolicy::computeTargetRange(const Block* block) {
    if (!block)
        return std::nullopt;
    const auto span = groupSpan(*block);
    if (!span)
        return std::nullopt;
    const std::shared_ptr<Document>& document = leaderOf(*block)->getDocument();
    if (dynamic_cast<const AIDialogOriginal*>(document.get())) {
        // The copy stands for the passage it was made from: its anchor names that passage.
        std::shared_ptr<AnchorMetaInfo> found;
        std::shared_ptr<AnchorMetaInfo> firstOfDocument;
        for (const auto& info : MetaInfoRegistry::registeredItems(document->getProject())) {
            auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(info);
            const auto source = anchor ? anchor->getSrcMetaInfoRange() : nullptr;
            // Anchors without a source range, or with a source in another document, say nothing
            // about this copy.
            if (!source || source->getDocument() != document)
                continue;
            // The first anchor of the copy is kept as a fallback for a span that no anchor's
            // source range touches. An intersecting anchor takes precedence, and the first such
            // one ends the search.
            if (!firstOfDocument)
                firstOfDocument = anchor;
            if (source->getRange().intersects(*span)) {
                found = anchor;
                break;
            }
        }
        if (!found)
            found = firstOfDocument;
        const auto destination = found ? found->getDstMetaInfoRange() : nullptr;
        if (!destination)
            return std::nullopt;
        // The destination's document must still be registered. Otherwise there is no target, and
        // the quote remains a label that cannot be clicked.
        auto registered = DocumentRegistry::getDocument(destination->getDocument().get());
        if (!registered)
            return std::nullopt;
        return DocRange(registered, destination->getRange());
    }
    // A memo whose owner is gone or is no comment falls through to the plain span below.
    if (const auto* memo = dynamic_cast<const Memo*>(document.get()))
        if (const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock()))
            return DocRange(comment->getDocument(), comment->getRange());
    return DocRange(document, *span);
}

// --- composite ---------------------------------------------------------------------------------

CompositeQuotePolicy::CompositeQuotePolicy(std::vector<std::shared_ptr<QuotePolicy>> policies)
    : policies(std::move(policies)) {}

// The member is chosen anew for each question, so label, click and styles come from the same
// member as long as the block's state does not change between the calls. The pointer belongs to
// the policy list and is valid while the composite lives.
QuotePolicy* CompositeQuotePolicy::selectPolicy(const Block& block) const {
    for (const auto& policy : policies)
        if (policy && policy->shouldShowQuote(block))
            return policy.get();
    return nullptr;
}

QuotePolicy* CompositeQuotePolicy::selectFollowUpPolicy(const Block& block) const {
    for (const auto& policy : policies)
        if (policy && policy->shouldShowFollowUp(block))
            return policy.get();
    return nullptr;
}

bool CompositeQuotePolicy::shouldShowQuote(const Block& block) {
    return selectPolicy(block) != nullptr;
}

kastr CompositeQuotePolicy::generateLabel(const Block& block) {
    // Without a member that shows a quote, the label is empty, the quote is not clickable, and
    // styles and placement fall back to the default theme and OUTSIDE.
    QuotePolicy* policy = selectPolicy(block);
    return policy ? policy->generateLabel(block) : kastr();
}

bool CompositeQuotePolicy::isQuoteClickable(const Block& block) {
    QuotePolicy* policy = selectPolicy(block);
    return policy && policy->isQuoteClickable(block);
}

void CompositeQuotePolicy::onQuoteClick(const Block& block, const kastr& searchText,
                                        int searchMode) {
    if (QuotePolicy* policy = selectPolicy(block))
        policy->onQuoteClick(block, searchText, searchMode);
}

bool CompositeQuotePolicy::shouldShowFollowUp(const Block& block) {
    return selectFollowUpPolicy(block) != nullptr;
}

kastr CompositeQuotePolicy::generateFollowUpText(const Block& block) {
    QuotePolicy* policy = selectFollowUpPolicy(block);
    return policy ? policy->generateFollowUpText(block) : kastr();
}

kastr CompositeQuotePolicy::generateFollowUpLink(const Block& block) {
    QuotePolicy* policy = selectFollowUpPolicy(block);
    return policy ? policy->generateFollowUpLink(block) : kastr();
}

bool CompositeQuotePolicy::needsRefreshForDocumentChange(const Block& block,
                                                         const Document& document) {
    // All members are asked here, not just the one selected for the block, since the changed
    // document may concern a member that shows no quote at the moment.
    for (const auto& policy : policies)
        if (policy && policy->needsRefreshForDocumentChange(block, document))
            return true;
    return false;
}

QuoteStyles CompositeQuotePolicy::getQuoteStyles(const Block& block) {
    QuotePolicy* policy = selectPolicy(block);
    return policy ? policy->getQuoteStyles(block) : QuoteStyles(QuoteStyles::DEFAULT_THEME);
}

QuotePolicy::Placement CompositeQuotePolicy::getQuotePlacement(const Block& block) {
    QuotePolicy* policy = selectPolicy(block);
    return policy ? policy->getQuotePlacement(block) : OUTSIDE;
}

// The selection is bypassed, because an insertion can make another member start or stop showing
// its quote.
std::vector<Block*> CompositeQuotePolicy::determineAffectedBlocksAfterInsertBlock(Block* block) {
    std::vector<Block*> result;
    for (const auto& policy : policies)
        if (policy) {
            const auto blocks = policy->determineAffectedBlocksAfterInsertBlock(block);
            result.insert(result.end(), blocks.begin(), blocks.end());
        }
    return result;
}

std::vector<Block*>
CompositeQuotePolicy::determineAffectedBlocksAfterInsertPassage(const Passage& passage,
                                                                Block* first) {
    std::vector<Block*> result;
    for (const auto& policy : policies)
        if (policy) {
            const auto blocks = policy->determineAffectedBlocksAfterInsertPassage(passage, first);
            result.insert(result.end(), blocks.begin(), blocks.end());
        }
    return result;
}

// --- static source -----------------------------------------------------------------------------

StaticSourceQuotePolicy::StaticSourceQuotePolicy(std::shared_ptr<Document> document,
                                                 const Range& range)
    : source(std::move(document)), range(range) {}

// The block and its group are ignored: the reference comes from the range given at construction.
kastr StaticSourceQuotePolicy::generateLabel(const Block&) {
    return source ? source->getReferenceString(range) : kastr();
}

// --- AI dialog chat ----------------------------------------------------------------------------

Block* AIDialogChatQuotePolicy::findNextChatBlock(const Block* block) {
    return block ? block->getNextBlockForSameDoc() : nullptr;
}

std::shared_ptr<AIMetaInfo> AIDialogChatQuotePolicy::getAIMetaInfo(const Block* block) {
    return firstAIMetaInfo(block);
}

bool AIDialogChatQuotePolicy::shouldShowQuote(const Block& block) {
    if (!(block.getStyle() & 2) || !dynamic_cast<const Text*>(docOf(&block)))
        return false;
    const Block* next = findNextChatBlock(&block);
    if (!next)
        return true;
    const auto ai = getAIMetaInfo(&block);
    const auto nextAi = getAIMetaInfo(next);
    // Once either side has AI meta information, that alone decides. For blocks with X, X and none,
    // the first gets no quote and the second does; a user block before an answer gets one too,
    // because null differs from X. Speakers are compared only between two blocks without AI
    // information.
    if (ai || nextAi)
        return ai != nextAi;
    // The speaker of a block is the one registered at its start position, so a change of speaker
    // inside a block is not noticed here.
    return PersonRegistry::getPerson(docOf(&block), block.getStart()) !=
           PersonRegistry::getPerson(docOf(&block), next->getStart());
}

kastr AIDialogChatQuotePolicy::generateLabel(const Block& block) {
    const auto ai = getAIMetaInfo(&block);
    // A user turn still has its quote line, but with an empty label.
    if (!ai)
        return {};
    const kastr name = Converter::str2kastr(ai->getName());
    const kastr model = Converter::str2kastr(ai->getModel());
    // Name "Tutor" and model "M1" give "Tutor (M1)"; if one of them is empty, the other stands
    // alone without brackets.
    if (model.empty())
        return name;
    return name.empty() ? model : name + u" (" + model + u")";
}

bool AIDialogChatQuotePolicy::isQuoteClickable(const Block&) {
    return PinRequests::isInstalled();
}

void AIDialogChatQuotePolicy::onQuoteClick(const Block& block, const kastr&, int) {
    // For a block without AI meta information the lookup gives null, and the click pins nothing.
    pinAIMetaInfo(getAIMetaInfo(&block));
}

bool AIDialogChatQuotePolicy::needsRefreshForDocumentChange(const Block& block,
                                                            const Document& document) {
    return docOf(&block) == &document;
}

std::vector<Block*> AIDialogChatQuotePolicy::determineAffectedBlocksAfterInsertBlock(Block* block) {
    return previousOfSameDoc(block);
}

std::vector<Block*>
AIDialogChatQuotePolicy::determineAffectedBlocksAfterInsertPassage(const Passage& passage,
                                                                   Block* first) {
    return blocksOfAIRange(passage, first);
}

// --- AI impulses -------------------------------------------------------------------------------

AIImpulsQuotePolicy::AIImpulsQuotePolicy(bool followUps, bool quotes)
    : followUps(followUps), quotes(quotes) {}

namespace {

std::shared_ptr<AIComment> owningAIComment(const Document* document) {
    const auto* impulse = dynamic_cast<const AIImpuls*>(document);
    // The exact type is required for the impulse and for its owner, so objects of derived types
    // are turned down.
    if (!impulse || !impulse->matchesExactType(DataItemType::AIImpuls))
        return nullptr;
    // The owner is held weakly, so it may be gone. Returning a shared pointer keeps the comment
    // alive while the caller goes through its memos.
    auto comment = std::dynamic_pointer_cast<AIComment>(impulse->getOwner().lock());
    if (!comment || !comment->TypedObject<DataItemType>::matchesExactType(DataItemType::AIComment))
        return nullptr;
    return comment;
}

} // namespace

bool AIImpulsQuotePolicy::isAISourceDocument(const Document* document) {
    return owningAIComment(document) != nullptr;
}

Block* AIImpulsQuotePolicy::findNextBlockInSameDocument(const Block* block) {
    return block ? block->getNextBlockForSameDoc() : nullptr;
}

bool AIImpulsQuotePolicy::isDocumentCompletelyShown(const Block* block) {
    // Only the document's last block can pass, so a follow-up appears at most once for a run
    // through the document, and the walk back is spared for the others.
    if (!block || !docOf(block) || findNextBlockInSameDocument(block))
        return false;
    // With a content length of 120 and blocks 0-50 and 50-120, the second block passes. If the
    // first block started at 10, the beginning would be hidden and the answer false.
    if (block->getEnd() != docOf(block)->getContentLength())
        return false;
    const Block* first = block;
    while (const Block* previous = first->getPrevBlockForSameDoc())
        first = previous;
    return first->getStart() == 0;
}

bool AIImpulsQuotePolicy::allowsMemo(const Document* document) {
    const auto comment = owningAIComment(document);
    if (!comment)
        return false;
    const auto memos = comment->getMemos(Memoable::memosAndImpulses());
    // Only the direct successor counts. In the list impulse 1, impulse 2, memo, the first impulse
    // still allows a memo and the second does not. A null successor counts as no memo, and a
    // document that is not in the list allows none.
    for (std::size_t i = 0; i < memos.size(); ++i)
        if (memos[i].get() == document)
            return i + 1 == memos.size() || !memos[i + 1] ||
                   !memos[i + 1]->matchesExactType(DataItemType::Memo);
    return false;
}

std::shared_ptr<AIMetaInfo> AIImpulsQuotePolicy::getAIMetaInfo(const Block* block) {
    return firstAIMetaInfo(block);
}

bool AIImpulsQuotePolicy::shouldShowQuote(const Block& block) {
    if (!quotes || !isAISourceDocument(docOf(&block)))
        return false;
    const auto ai = getAIMetaInfo(&block);
    if (!ai)
        return false;
    const Block* next = findNextBlockInSameDocument(&block);
    // A next block without AI information also ends the run. For X, X, Y the second and the third
    // block get a quote.
    return !next || getAIMetaInfo(next) != ai;
}

kastr AIImpulsQuotePolicy::generateLabel(const Block& block) {
    const auto ai = getAIMetaInfo(&block);
    return ai ? ai->getSourceLabel() : kastr();
}

bool AIImpulsQuotePolicy::isQuoteClickable(const Block&) {
    return PinRequests::isInstalled();
}

void AIImpulsQuotePolicy::onQuoteClick(const Block& block, const kastr&, int) {
    pinAIMetaInfo(getAIMetaInfo(&block));
}

bool AIImpulsQuotePolicy::shouldShowFollowUp(const Block& block) {
    // The document's own test first: whether the whole document is shown walks the blocks.
    return followUps && allowsMemo(docOf(&block)) && isDocumentCompletelyShown(&block);
}

kastr AIImpulsQuotePolicy::generateFollowUpText(const Block&) {
    return ui("AI_IMPULS_MEMO_QUESTION");
}

kastr AIImpulsQuotePolicy::generateFollowUpLink(const Block&) {
    return ui("AI_IMPULS_MEMO_LINK");
}

bool AIImpulsQuotePolicy::needsRefreshForDocumentChange(const Block& block,
                                                        const Document& document) {
    return docOf(&block) == &document;
}

std::vector<Block*> AIImpulsQuotePolicy::determineAffectedBlocksAfterInsertBlock(Block* block) {
    return previousOfSameDoc(block);
}

std::vector<Block*>
AIImpulsQuotePolicy::determineAffectedBlocksAfterInsertPassage(const Passage& passage,
                                                               Block* first) {
    // Passages of other documents are sorted out before the blocks are walked.
    if (!isAISourceDocument(passage.getDocument().get()))
        return {};
    return blocksOfAIRange(passage, first);
}
