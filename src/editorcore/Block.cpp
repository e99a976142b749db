/*
 * Implements the editor's blocks, document ranges chained in a doubly linked list that can mix
 * several documents, and answers navigation, caret, paragraph and group questions by walking that
 * chain. The caret is kept as an offset from a block's end, with -1 in the blocks that do not hold
 * it. A group is a run of neighbouring blocks sharing a leader pointer, and leaders count their
 * followers. A block may carry an estimated size until ensureLaidOut replaces it with a real
 * layout, and size changes are passed on to the block index if one is linked.
 */
#include "editorcore/Block.h"

#include "data/Document.h"
#include "data/Text.h"
#include "editorcore/BlockIndex.h"
#include "utils/Markers.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

/// Only paragraph signs, carriage returns and line feeds between the two ranges of the
/// document, in either order (nothing between them counts too).
bool blockOnlySeparatorsBetween(const Document& document, const Range& a, const Range& b) {
    // The smaller end and the larger start bound the gap whichever range comes first: 0 to 5 and 7
    // to 9 check positions 5 and 6. For overlapping ranges such as 0 to 5 and 3 to 9 the loop runs
    // from 5 to 3, so not at all, and the answer is true.
    const int from = std::min(a.getEnd(), b.getEnd());
    const int to = std::max(a.getStart(), b.getStart());
    const kastr& content = document.getContent();
    for (int p = std::max(0, from); p < to; ++p) {
        if (p >= static_cast<int>(content.size()))
            return false;
        const kachar c = content[static_cast<std::size_t>(p)];
        if (c != PAR_CHAR && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

} // namespace

// A new block is its own group leader. Whether it lacks a document is settled once here, and the
// methods that ask the document for its type or paragraph numbers test that flag first.
Block::Block(const std::shared_ptr<Document>& document, int start, int length, int maxUnderlinings,
             EditorTextMeasurer* measurer, bool monospaced, int maxCharsPerLine, int markHeight,
             int quoteSpace, int memoDocumentSpace)
    : Passage(document, Range(start, length)), monospaced(monospaced), measurer(measurer),
      groupLeader(this), maxUnderlinings(maxUnderlinings), markHeight(markHeight),
      quoteSpace(quoteSpace), memoDocumentSpace(memoDocumentSpace),
      maxCharsPerLine(maxCharsPerLine), noDocument(isNullDocument(document.get())) {
    initType(static_cast<uint64_t>(PassageType::Passage) |
                 static_cast<uint64_t>(PassageType::DocRange),
             PassageType::Block);
}

Block::Block(const Block& other) = default;

Block::~Block() {
    touchIndex();
}

// The block must be linked to an index when this is called; the pointer is not tested here.
void Block::unlistIndex() {
    indexLink.index->invalidate();
}

// The size is stored before the index is told, so an index that reads the block while handling the
// notice finds the new height.
void Block::setSizeListed(CoreSize value) {
    size = value;
    if (indexLink.index)
        indexLink.index->heightChanged(this, value.height);
}

std::shared_ptr<Passage> Block::clone() const {
    return std::make_shared<Block>(*this);
}

bool Block::mergeable(const Block* other) const {
    return other && other->getDocument() == getDocument() &&
           getRange().mergeable(other->getRange());
}

// Puts a guessed size in place of a layout. Line starts and ends of an earlier layout are dropped
// because they do not belong to the new size; zoom and layouter are kept for ensureLaidOut, which
// later needs them.
void Block::setEstimated(int width, int height, double zoom, BlockLayouter* owner) {
    estimated = true;
    dirty = false;
    estimatedZoom = zoom;
    layouter.value = owner;
    setSizeListed(CoreSize{width, height});
    lineStarts.clear();
    lineEnds.clear();
    lastRenderPos = CoreRect{0, 0, lastRenderPos.width, height};
    lastLineTop = 0;
}

// Turns an estimate into a real layout on first need, which is why a const method changes the
// block. The layouter gets the first chance; if there is none, or it leaves the block estimated,
// the block renders itself with the remembered zoom and width.
void Block::ensureLaidOut() const {
    if (!estimated)
        return;
    auto& self = const_cast<Block&>(*this);
    if (layouter.value) {
        layouter.value->layOutEstimated(self);
        if (!estimated)
            return;
    }
    // Cleared before rendering, so that a nested ensureLaidOut call returns at once instead of
    // recursing.
    self.estimated = false;
    self.render(self.createStyledText(estimatedZoom, size.width), size.width);
}

void Block::setStyledText(StyledText text) {
    styledText = std::move(text);
    dirty = true;
}

bool Block::refreshTimestamp() {
    return styledText.refreshTimestamps(dynamic_cast<const Text*>(getDocument().get()), getStart());
}

// The end stays in place: start 10, length 5 and n 3 give start 7 and length 8, still ending at
// 15. A caret offset counted from the end therefore keeps naming the same position.
void Block::prepend(int n) {
    setRange(Range(getStart() - n, getLength() + n));
}

// The end moves by n, so an unchanged caret offset from the end names a position n further on.
void Block::append(int n) {
    setLength(getLength() + n);
}

void Block::move(int n) {
    setStart(getStart() + n);
    updateIndent();
}

// --- navigation ----------------------------------------------------------------------------

int Block::getDocType() const {
    return noDocument ? -1 : getDocument()->getDocType();
}

// Searching for type -1 finds nothing, since blocks without a document are passed over before the
// types are compared.
Block* Block::getNextBlock(int docType) const {
    for (Block* b = nextBlock; b; b = b->nextBlock)
        if (!b->noDocument && b->getDocType() == docType)
            return b;
    return nullptr;
}

Block* Block::getPrevBlock(int docType) const {
    for (Block* b = prevBlock; b; b = b->prevBlock)
        if (!b->noDocument && b->getDocType() == docType)
            return b;
    return nullptr;
}

// Blocks of other documents in between are stepped over, so the result need not be a direct
// neighbour.
Block* Block::getNextBlockForSameDoc() const {
    for (Block* b = nextBlock; b; b = b->nextBlock)
        if (documentOf(b) == documentOf(this))
            return b;
    return nullptr;
}

Block* Block::getPrevBlockForSameDoc() const {
    for (Block* b = prevBlock; b; b = b->prevBlock)
        if (documentOf(b) == documentOf(this))
            return b;
    return nullptr;
}

Block* Block::getLastBlock(Block* block) {
    if (!block)
        return nullptr;
    while (block->nextBlock)
        block = block->nextBlock;
    return block;
}

Block* Block::findFirstBlockForDoc(Block* block, const Document* document) {
    for (; block; block = block->nextBlock)
        if (documentOf(block) == document)
            return block;
    return nullptr;
}

// With `stop` the search ends at the first foreign block after a match. In a chain of documents A
// A B A it returns the second block with `stop` and the fourth without.
Block* Block::findLastBlockForDoc(Block* block, const Document* document, bool stop) {
    Block* found = nullptr;
    for (; block; block = block->nextBlock) {
        if (documentOf(block) == document)
            found = block;
        else if (stop && found)
            break;
    }
    return found;
}

// Walks towards the front, so the result is the matching block met last, the one nearest the
// front. From B in the chain A1 A2 B it returns A1.
Block* Block::findPreviousLastBlockForDoc(Block* block, const Document* document, bool stop) {
    Block* found = nullptr;
    for (; block; block = block->prevBlock) {
        if (documentOf(block) == document)
            found = block;
        else if (stop && found)
            break;
    }
    return found;
}

// Both ends of a block count as inside. At a position shared by two touching blocks the earlier
// one wins: for 0 to 5 and 5 to 9, position 5 gives the first.
Block* Block::getBlockOnPos(int pos, const Document* document, Block* block) {
    for (Block* b = findFirstBlockForDoc(block, document); b; b = b->getNextBlockForSameDoc())
        if (b->getStart() <= pos && pos <= b->getEnd())
            return b;
    return nullptr;
}

// Returns the block in which the passage ends as far as the chain covers it, with that position in
// `end`. For passage 3 to 12 and blocks 0 to 5, 6 to 10 and 11 to 20 the intersections end at 5,
// 10 and 12, so the third block is returned with 12. Without a result `end` is 0.
Block* Block::findLastBlockOfPassage(Block* block, const Passage* passage, int& end) {
    end = 0;
    if (!passage)
        return nullptr;
    Block* found = nullptr;
    for (; block; block = block->nextBlock) {
        if (block->getDocument() != passage->getDocument() || block->isEmpty())
            continue;
        // The blocks of a document follow each other in range order: none after this one can
        // meet the passage any more.
        if (block->getStart() > passage->getEnd())
            break;
        const Range intersection = passage->getRange().getIntersection(block->getRange());
        if (block->getEnd() >= intersection.getEnd() && intersection.getEnd() > end) {
            end = intersection.getEnd();
            found = block;
        }
    }
    return found;
}

// Returns the block to insert behind. With starts 0, 10 and 20, a new block at 15 goes behind the
// one at 10, and so does a new block at 10. Null can mean that the document has no block in the
// chain, or that the place is at the very front; callers must tell these apart.
Block* Block::findInsertBlockForSameDoc(Block* first, Block* block) {
    if (!block)
        return nullptr;
    Block* firstOfDoc = findFirstBlockForDoc(first, documentOf(block));
    if (!firstOfDoc)
        return nullptr;
    if (firstOfDoc->getStart() > block->getStart())
        return firstOfDoc->prevBlock;
    Block* found = nullptr;
    for (Block* b = firstOfDoc; b; b = b->getNextBlockForSameDoc())
        if (b->getStart() <= block->getStart())
            found = b;
    return found;
}

void Block::printBlocks(Block* block) {
    for (; block; block = block->nextBlock)
        std::printf("BLOCK: DOC %p RANGE %d -> %d\n", static_cast<const void*>(documentOf(block)),
                    block->getStart(), block->getEnd());
}

// Deletes from the given block to the end of the chain. The predecessor is unhooked first so that
// it keeps no pointer to freed memory. The blocks must come from plain `new` and have no other
// owner, unlike the shared pointers clone returns.
void Block::deleteAllBlock(Block* block) {
    if (block && block->prevBlock)
        block->prevBlock->setNextBlock(nullptr);
    while (block) {
        Block* next = block->nextBlock;
        delete block;
        block = next;
    }
}

// The result is an offset from the range's start, or -1 for no separator. With the range starting
// at 100 and a line feed at offset 8, a paragraph start at 105 gives 5; without one the answer is
// 8. A paragraph start at 100 itself is ignored, as it separates nothing inside the range.
int Block::getFirstBlockSeparatorIn(const Document* document, const Range& range) {
    if (!document || range.getLength() < 0)
        return -1;
    const int lineFeed = document->findFirstInRange(u"\n", range.getStart(), range.getLength());
    const int stretchEnd = lineFeed >= 0 ? range.getStart() + lineFeed : range.getEnd();
    for (int start :
         document->getParaStartsInRange(Range(range.getStart(), stretchEnd - range.getStart())))
        if (start > range.getStart() && start < stretchEnd)
            return start - range.getStart();
    return lineFeed;
}

// --- caret ---------------------------------------------------------------------------------

void Block::setCaret(int pos, bool exact) {
    // A block without a document puts the caret at its own start, whatever the position, and
    // leaves the other blocks' carets alone.
    if (noDocument) {
        caretOffsetFromEnd = getLength();
        return;
    }
    // Clearing the blocks on both sides keeps the caret in one block of the chain. This also
    // serves the hand-over below: the block passing the caret on does not reset itself, but the
    // receiving block's walk reaches it.
    for (Block* b = prevBlock; b; b = b->prevBlock)
        b->caretOffsetFromEnd = -1;
    for (Block* b = nextBlock; b; b = b->nextBlock)
        b->caretOffsetFromEnd = -1;
    // Outside this block the caret goes to a neighbour of the same document, at its nearest edge
    // unless `exact` holds and the position reaches into it. From block 7 to 12 with a neighbour 0
    // to 5, position 3 becomes 3 when exact and 5 otherwise; position 6, in the gap, becomes 5
    // either way. Without a neighbour the caret stays at this block's own edge.
    if (pos < getStart()) {
        Block* previous = getPrevBlockForSameDoc();
        if (!previous)
            caretOffsetFromEnd = getLength();
        else if (exact && pos <= previous->getEnd())
            previous->setCaret(pos, false);
        else
            previous->setCaret(previous->getEnd(), false);
    } else if (pos > getEnd()) {
        Block* next = getNextBlockForSameDoc();
        if (!next)
            caretOffsetFromEnd = 0;
        else if (exact && pos >= next->getStart())
            next->setCaret(pos, false);
        else
            next->setCaret(next->getStart(), false);
    } else {
        // For a block ending at 12, position 10 is stored as 2 and the end itself as 0.
        caretOffsetFromEnd = getEnd() - pos;
    }
}

Block* Block::getBlockWithCaret(Block* block) {
    for (; block; block = block->nextBlock)
        if (block->hasCaret())
            return block;
    return nullptr;
}

// --- paragraphs ----------------------------------------------------------------------------

int Block::getParNum() const {
    return noDocument ? -1 : getDocument()->getNonemptyParagraphByPosition(getStart());
}

// Uses another numbering than getParNum, which counts non-empty paragraphs, so values of the two
// must not be compared with each other.
int Block::getRealParNum() const {
    return noDocument ? -1 : getDocument()->getParagraphIndexByCharIndex(getStart());
}

// Also stops where the group leader changes, so a paragraph spread over two groups has a beginning
// in each.
Block* Block::getParaBegin() {
    Block* begin = this;
    const int par = getRealParNum();
    while (begin->prevBlock && documentOf(begin->prevBlock) == documentOf(this) &&
           begin->prevBlock->getRealParNum() == par && begin->prevBlock->groupLeader == groupLeader)
        begin = begin->prevBlock;
    return begin;
}

// Looks forward from this block, not back. If a paragraph's blocks are one with text and then an
// empty one, the first answers false and the second true.
bool Block::isEmptyPara() const {
    const Block* next = nextBlock;
    if (next && documentOf(next) == documentOf(this) && next->getParNum() == getParNum())
        return isEmpty() && next->isEmptyPara();
    return isEmpty();
}

// A caret at the very start of the paragraph does not count: the first test wants a relative
// position above 0, and the second accepts position 0 just in a later block. Backward navigation
// relies on this to leave a paragraph whose start already holds the caret.
bool Block::hasCaretInPara() {
    if (getRelativeCaretPos() > 0)
        return true;
    if (hasCaret() && getParaBegin() != this)
        return true;
    if (nextBlock && documentOf(nextBlock) == documentOf(this) &&
        nextBlock->getRealParNum() == getRealParNum())
        return nextBlock->hasCaretInPara();
    return false;
}

// Walks forward to the first block that is not skipped and begins another paragraph, group or
// document. If the chain ends first, the answer is the fallback (or this block), or, once the walk
// has crossed blocks of one paragraph, the block before the last such step.
Block* Block::getNextParaForNavigation(bool byType, int docType, Block* fallback,
                                       const std::shared_ptr<Document>& document) {
    Block* result = fallback ? fallback : this;
    Block* from = this;
    while (true) {
        Block* next = from->nextBlock;
        if (!next)
            return result;
        const bool skipped = next->isEmptyPara() || (document && next->getDocument() != document) ||
                             (byType && next->getDocType() != docType);
        if (skipped) {
            from = next;
            continue;
        }
        // Documents are compared before paragraph numbers, because two documents can have
        // paragraphs with the same number.
        if (documentOf(next) != documentOf(from))
            return next;
        if (next->getRealParNum() == from->getRealParNum() &&
            next->groupLeader == from->groupLeader) {
            result = from;
            from = next;
            continue;
        }
        return next;
    }
}

// From inside a paragraph this returns its beginning; from the beginning it goes on to the
// previous paragraph that passes the filters. If the chain runs out, the block reached last is
// returned, which need not pass them.
Block* Block::getPrevParaForNavigation(bool byType, int docType,
                                       const std::shared_ptr<Document>& document) {
    Block* from = this;
    while (true) {
        Block* begin = from->getParaBegin();
        if (begin->hasCaretInPara())
            return begin;
        if (!begin->prevBlock)
            return from;
        Block* candidate = begin->prevBlock->getParaBegin();
        const bool accepted =
            !candidate->isEmptyPara() && (!document || candidate->getDocument() == document);
        if (accepted && (!byType || candidate->getDocType() == docType))
            return candidate;
        from = candidate;
    }
}

// --- groups --------------------------------------------------------------------------------

void Block::setGroupLeader(Block* leader) {
    // The constructor sets a leader without counting it, so the former leader's count drops only
    // if this block was counted there. The former leader must still exist, since its count is
    // written. A block leading itself is not its own follower.
    if (leaderCounted.value && groupLeader && groupLeader != this)
        --groupLeader->followers.value;
    groupLeader = leader;
    leaderCounted.value = true;
    if (leader && leader != this)
        ++leader->followers.value;
}

// Splits a group at this block. With A B C D led by A, a call on C leaves A and B with A and gives
// C and D to C. The former leader is read first because the next call overwrites it.
void Block::setAsGroupLeader() {
    Block* former = groupLeader;
    setGroupLeader(this);
    for (Block* b = nextBlock; b && b->groupLeader == former; b = b->nextBlock)
        b->setGroupLeader(this);
}

// Starts at the leader and follows the unbroken run behind it; blocks with the same leader beyond
// a gap are not reached.
Block* Block::getLastVisibleBlockOfGroup(const Block* block) {
    if (!block || !block->groupLeader)
        return nullptr;
    Block* leader = block->groupLeader;
    Block* last = leader;
    while (last->nextBlock && last->nextBlock->groupLeader == leader)
        last = last->nextBlock;
    return last;
}

bool Block::isGroupEnder() const {
    // The answer of getLastVisibleBlockOfGroup(this) == this without walking the whole group
    // from its leader: layouts and paints ask it of every block.
    if (!groupLeader || (nextBlock && nextBlock->groupLeader == groupLeader))
        return false;
    // The leader must be reachable without leaving the group. If a foreign block lies between, a
    // walk from the leader would have ended before this block, so the answer is false.
    for (const Block* b = this; b; b = b->prevBlock) {
        if (b == groupLeader)
            return true;
        if (b->groupLeader != groupLeader)
            return false;
    }
    return false;
}

// Differs from isGroupEnder where a group mixes documents: for blocks of documents A A B the
// second is the last of its document, though the third ends the group.
bool Block::isLastDocBlockOfGroup() const {
    Block* last = getLastVisibleBlockOfGroup(this);
    if (!last || last == this)
        return true;
    for (Block* b = last; b && b != this; b = b->prevBlock)
        if (documentOf(b) == documentOf(this))
            return false;
    return true;
}

// The group is searched just when its leader leads itself; otherwise this block's own flag
// decides.
bool Block::isGroupPlaying() const {
    if (playing)
        return true;
    if (groupLeader && groupLeader->groupLeader == groupLeader)
        for (Block* b = groupLeader; b && b->groupLeader == groupLeader; b = b->nextBlock)
            if (b->playing)
                return true;
    return false;
}

// Collects the ranges from this block on, joining neighbours of one document that are divided by
// nothing but separators: 0 to 5 and 6 to 10 with a paragraph sign at 5 become 0 to 10. The result
// follows the order in which the ranges first appear.
std::vector<std::pair<std::shared_ptr<Document>, Range>> Block::getPassagesFrom(Block* block) {
    std::vector<std::pair<std::shared_ptr<Document>, Range>> result;
    // The places in the result of each document's passages: a block is compared with its own
    // document's only (a search's results hold tens of thousands of passages).
    std::unordered_map<const Document*, std::vector<std::size_t>> placesOf;
    for (; block; block = block->nextBlock) {
        bool merged = false;
        std::vector<std::size_t>& places = placesOf[block->getDocument().get()];
        for (const std::size_t place : places) {
            auto& [document, range] = result[place];
            if (range.mergeable(block->getRange()) ||
                (document && blockOnlySeparatorsBetween(*document, range, block->getRange()))) {
                range = Range::merge(range, block->getRange());
                merged = true;
            }
        }
        if (!merged) {
            places.push_back(result.size());
            result.emplace_back(block->getDocument(), block->getRange());
        }
    }
    // Empty ranges are removed at the end because erasing earlier would shift the places
    // remembered per document, and an empty range may still grow through a later merge.
    std::erase_if(result, [](const auto& entry) { return entry.second.getLength() == 0; });
    return result;
}

// The given block is not checked against `parNum` and is the result if no following block matches.
// The walk steps over other documents and ends at the first block of the same document with
// another number, counted as in getParNum.
Block* findLastBlockOfParagraph(Block* block, int parNum) {
    if (!block)
        return nullptr;
    Block* last = block;
    for (Block* next = block->getNextBlockForSameDoc(); next && next->getParNum() == parNum;
         next = next->getNextBlockForSameDoc())
        last = next;
    return last;
}

bool isMemoDocumentBlock(const Block* block) {
    return block && !block->hasNoDocument() && block->getDocType() == 2;
}
