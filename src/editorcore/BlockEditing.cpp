// Editing of the block list: inserting, splitting, merging and deleting blocks, and following
// insertions and removals in the documents.
#include "editorcore/Block.h"

#include "data/Code.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editorcore/QuotePolicy.h"
#include "utils/Markers.h"

#include <utility>

namespace {

// Null for a block without a document as well, because the cast of a null pointer gives null;
// callers read null as "not a memo".
const Memo* memoOf(const Block* block) {
    return dynamic_cast<const Memo*>(documentOf(block));
}

// Null both for a block that shows no memo and for a memo whose weakly held owner is gone, so
// callers cannot tell the two cases apart here.
std::shared_ptr<Memoable> blockEditingOwnerOf(const Block* block) {
    const Memo* memo = memoOf(block);
    return memo ? memo->getOwner().lock() : nullptr;
}

std::shared_ptr<Comment> commentOwnerOf(const Block* block) {
    return std::dynamic_pointer_cast<Comment>(blockEditingOwnerOf(block));
}

// Two blocks without a document compare equal, so the extra test for a document keeps them from
// counting as neighbours in one text.
bool blockEditingOnlySeparatorsBetween(const Block& a, const Block& b) {
    return a.getDocument() == b.getDocument() && a.getDocument() &&
           Passage::onlyBlockSeparatorsBetweenPassages(a, b);
}

} // namespace

// The new block is unlinked and has no caret. The caller has to link it with `insert` and to set
// its group leader if it belongs to this block's group.
Block* Block::makeSibling(int start, int length) const {
    auto* block = new Block(getDocument(), start, length, maxUnderlinings, measurer, monospaced,
                            maxCharsPerLine, markHeight, quoteSpace, memoDocumentSpace);
    block->style = style;
    block->quotePolicy = quotePolicy;
    block->tokenRenderer = tokenRenderer;
    block->memoBottomPadding = memoBottomPadding;
    block->quoteScale = quoteScale;
    return block;
}

bool Block::placedByOwnDocumentOnly(const Block* block) {
    const Memo* memo = memoOf(block);
    return !memo || !memo->getOwner().lock();
}

// Walks backward from the end of the list and returns the first block that may stand in front of
// the new one. The test for the block's own document comes first and holds for every kind of
// block; the tests after it depend on what owns the memo.
Block* Block::getInsertionBlock(Block* first, Block* block, Block* last) {
    if (!block)
        return nullptr;
    const Document* document = documentOf(block);
    const Memo* memo = memoOf(block);
    const std::shared_ptr<Memoable> owner = memo ? memo->getOwner().lock() : nullptr;
    const auto ownerText = std::dynamic_pointer_cast<Text>(owner);
    const auto ownerCode = std::dynamic_pointer_cast<Code>(owner);
    const auto ownerComment = std::dynamic_pointer_cast<Comment>(owner);
    for (Block* c = last ? last : getLastBlock(first); c; c = c->prevBlock) {
        // With blocks of the document at 0..10 and 20..30, a new block starting at 15 goes behind
        // the first and one starting at 20 behind the second: an equal start puts the newcomer
        // last.
        if (documentOf(c) == document && c->getStart() <= block->getStart())
            return c;
        // Without an owner, other documents' blocks give no place. If the walk runs out, the
        // result is null and the block goes to the front of the list.
        if (!owner)
            continue;
        const auto cOwner = blockEditingOwnerOf(c);
        // A text's memo passes over the trailing memos of other texts and stops at the first block
        // that is something else, so it lands in front of that run of memos.
        if (ownerText) {
            if (!memoOf(c))
                return c;
            if (std::dynamic_pointer_cast<Text>(cOwner))
                continue;
            return c;
        }
        if (ownerCode) {
            const auto project = ownerCode->getProject();
            // The project's two special memo codes match whatever block the walk is at. Their memo
            // therefore goes behind the list's last block, not in front of the run of code memos
            // as other codes' memos do.
            if (project &&
                (ownerCode == project->getMemoCode() || ownerCode == project->getAIMemoCode()))
                return c;
            if (!memoOf(c))
                return c;
            if (std::dynamic_pointer_cast<Code>(cOwner))
                continue;
            return c;
        }
        if (ownerComment) {
            // For a comment on 5..12 and blocks 0..8 and 8..20, the second block is the answer, as
            // it starts before 12. `addBlock` then splits it at 12 so that the memo follows the
            // commented text directly.
            if (c->getDocument() == ownerComment->getDocument() &&
                c->getStart() < ownerComment->getEnd())
                return c;
            const auto cComment = std::dynamic_pointer_cast<Comment>(cOwner);
            // Memos of comments on the same document keep their display order: the new memo goes
            // behind the nearest one that is displayed before it.
            if (cComment && cComment->getDocument() == ownerComment->getDocument() &&
                Comment::displayBefore(*cComment, *ownerComment))
                return c;
        }
    }
    return nullptr;
}

// Links first, then settles the groups, then marks what has to be laid out again. The group and
// quote steps read the neighbours through the new links, so they cannot run earlier.
void Block::insert(Block* block, bool inFront) {
    if (!block)
        return;
    touchIndex();
    if (inFront) {
        block->prevBlock = prevBlock;
        block->nextBlock = this;
        if (prevBlock)
            prevBlock->nextBlock = block;
        prevBlock = block;
    } else {
        block->nextBlock = nextBlock;
        block->prevBlock = this;
        if (nextBlock)
            nextBlock->prevBlock = block;
        nextBlock = block;
    }
    bool joinedInside = false;
    if (Block* before = block->prevBlock) {
        // Neighbours with one leader mean that the block lands inside a group; it joins, and the
        // group behind it needs no relinking.
        if (block->nextBlock && before->groupLeader == block->nextBlock->groupLeader) {
            block->setGroupLeader(before->groupLeader);
            joinedInside = true;
        } else {
            // Behind a memo, the direct neighbour says nothing about the text's continuity, so the
            // comparison uses the previous block of the block's own document, if there is one.
            Block* anchor = isMemoDocumentBlock(before) ? block->getPrevBlockForSameDoc() : before;
            if (anchor) {
                bool joins = blockEditingOnlySeparatorsBetween(*anchor, *block);
                // A comment's memo also joins the group of the block it comments on, although the
                // two show different documents.
                if (!joins && isMemoDocumentBlock(block) && anchor->getDocType() == 1) {
                    const auto comment = commentOwnerOf(block);
                    joins = comment && comment->getDocument() == anchor->getDocument() &&
                            comment->getRange().intersects(anchor->getRange());
                }
                if (joins) {
                    // Asked before the block joins, while the neighbour still ends its group; it
                    // loses that role now and has to be laid out again.
                    if (before->isGroupEnder())
                        before->dirty = true;
                    block->setGroupLeader(anchor->groupLeader);
                }
            }
        }
    }
    if (!joinedInside && block->nextBlock &&
        blockEditingOnlySeparatorsBetween(*block, *block->nextBlock)) {
        // Remembered before the loop, because the first step already overwrites the next block's
        // leader. The loop then hands over the whole run that shared the old one.
        Block* former = block->nextBlock->groupLeader;
        for (Block* b = block->nextBlock; b && b->groupLeader == former; b = b->nextBlock)
            b->setGroupLeader(block->groupLeader);
    }
    if (block->quotePolicy)
        for (Block* affected : block->quotePolicy->determineAffectedBlocksAfterInsertBlock(block))
            if (affected)
                affected->dirty = true;
    block->dirty = true;
}

// Finds the place, tries to merge there, and links the block only when no merge happens. After a
// merge the block passed in is deleted, so callers must go on with the updated `block` pointer.
Block* Block::addBlock(Block* first, Block*& block, Block* last) {
    if (!block)
        return first;
    Block* after = getInsertionBlock(first, block, last);
    if (!after) {
        // Nothing may stand before the block, so it becomes the list's first block and is the
        // return value, also for an empty list.
        if (first)
            first->insert(block, true);
        return block;
    }
    int splitPos = 0;
    bool commentMemo = false;
    if (isMemoDocumentBlock(block)) {
        const auto comment = commentOwnerOf(block);
        if (comment && comment->getDocument() == after->getDocument()) {
            commentMemo = true;
            // Worked out before the merge attempt and the split, while `after` still has its full
            // range. For a comment on 5..12 in a block 0..20 the intersection ends at 12, so the
            // block is cut into 0..12 and 12..20 and the memo goes between them.
            const Range intersection = comment->getRange().getIntersection(after->getRange());
            splitPos = after->getEnd() < intersection.getEnd() ? 0 : intersection.getEnd();
        }
    }
    if (mergeIfMergeable(after, block))
        return first;
    // A cut at the block's own start is left out, since it would leave an empty block in front.
    if (commentMemo && splitPos > 0 && splitPos != after->getStart())
        after->splitOn(splitPos);
    // A comment memo whose comment ends where the block starts stands in front of it. Only for
    // comment memos: a block of a text starting at 0 must not go in front of its predecessor.
    if (commentMemo && (after->noDocument || !memoOf(after)) && splitPos == after->getStart() &&
        after->prevBlock)
        after->prevBlock->insert(block, false);
    else
        after->insert(block, false);
    return first;
}

// When no block of the document holds the position, nothing is inserted and the block stays with
// the caller. At the holder's end `splitOn` does nothing and the block simply follows the holder.
void Block::insertBlockOn(int pos, Block* block, const Document* document, Block* first) {
    if (Block* holder = getBlockOnPos(pos, document, first)) {
        holder->splitOn(pos);
        holder->insert(block, false);
    }
}

void Block::splitOn(int pos) {
    // For a block 10..30 split at 18 the cut is 12: this block keeps 10..18 and the rest takes
    // 18..30.
    const int cut = getEnd() - pos;
    // A position before the start would leave this block with a negative length.
    if (cut < 1 || pos < getStart())
        return;
    Block* rest = makeSibling(pos, cut);
    // The words moved to the rest keep their sizes and images for its first layout and paint.
    rest->styledText.seedPaintedFrom(styledText);
    rest->setGroupLeader(groupLeader);
    const int caret = caretOffsetFromEnd;
    // Shortened before the rest is linked, so that the list does not hold two overlapping blocks
    // while `insert` compares neighbours.
    setLength(getLength() - cut);
    dirty = true;
    rest->dirty = true;
    insert(rest, false);
    rest->updateIndent();
    if (caret >= 0) {
        // With the cut of 12 above, a caret 15 from the end (position 15) stays here, now 3 from
        // the new end. A caret exactly at the cut gives 0 and moves to the start of the rest,
        // where its distance from the end is unchanged.
        const int offset = caret - cut;
        if (offset > 0) {
            caretOffsetFromEnd = offset;
        } else {
            // The caret moves into the rest. This block was the only one holding it, so no
            // walk over the list is needed (splitting a long paste block by block stays
            // linear).
            caretOffsetFromEnd = -1;
            rest->caretOffsetFromEnd = caret;
        }
    }
}

// Repeats the single split on the piece it returns until no separator is left to handle, which may
// take two rounds for one separator: one to cut in front of it, one to drop it.
Block* Block::autoSplitBlock() {
    Block* block = this;
    Block* last = this;
    while (block) {
        Block* next = block->autoSplitOneBlock();
        block->updateIndent();
        last = block;
        block = next;
    }
    return last;
}

// Handles one separator and returns the piece to search next, or null when done. Text "a", line
// feed, line feed, "b" in a block 0..4 ends as 0..1, the empty 2..2 and 3..4, with both separators
// between blocks.
Block* Block::autoSplitOneBlock() {
    if (noDocument)
        return nullptr;
    static const kastr separators = kastr(NEW_LIGN_SIGN) + PAR_SIGN;
    const Document& document = *getDocument();
    // The result counts from the block's start, not from the document's, hence the additions of
    // `getStart()` below.
    int k = document.findFirstInRange(separators, getStart(), getLength());
    if (k < 0)
        return nullptr;
    // For a block 0..6 whose separator is at 5, the block behind the memo grows from 6..10 to
    // 5..10 and this one shrinks to 0..5. The separator now leads the returned block, and the next
    // round drops it there.
    if (k == getLength() - 1 && nextBlock && nextBlock->isMemoStartAfterComment()) {
        // The paragraph end moves behind the comment memo that follows it.
        Block* taker = getNextBlockForSameDoc();
        if (taker && mergeable(taker)) {
            taker->prepend(1);
            taker->dirty = true;
        } else {
            // No block of the document touches this one's end, so an empty one is made behind the
            // run of memo blocks and given the separator as its one character.
            taker = makeSibling(getEnd(), 0);
            Block* last = nextBlock;
            while (last->nextBlock && documentOf(last->nextBlock) == documentOf(nextBlock))
                last = last->nextBlock;
            last->insert(taker, false);
            taker->prepend(1);
        }
        setLength(getLength() - 1);
        dirty = true;
        return taker;
    }
    // The rest begins with the separator, to be dropped in the next round. If the document's first
    // block starts with one, the split leaves an empty block in front, which stands for the empty
    // first line.
    if (k > 0 || !getPrevBlockForSameDoc()) {
        splitOn(getStart() + k);
        return getNextBlockForSameDoc();
    }
    Block* previous = getPrevBlockForSameDoc();
    // Happens when a separator is typed at the start of a line: with blocks 0..1 and 2..3, a line
    // feed inserted at 2 gives 2..4. An empty block 2..2 is put in front and this one becomes
    // 3..4.
    if (previous->getEnd() < getStart()) {
        // Another separator lies between the two: the line between them is empty.
        Block* empty = makeSibling(getStart(), 0);
        insert(empty, true);
    }
    if (getLength() > 0) {
        // A negative count moves the start forward, which takes the leading separator out of the
        // block and leaves it between the two blocks.
        prepend(-1);
        dirty = true;
        k = document.findFirstInRange(separators, getStart(), getLength());
        if (k >= 0) {
            splitOn(getStart() + k);
            return getNextBlockForSameDoc();
        }
    }
    return nullptr;
}

bool Block::isEndingWithSeparator() const {
    if (noDocument || isEmpty())
        return false;
    const kastr& content = getDocument()->getContent();
    const int last = getEnd() - 1;
    // The block's range may reach past the document's content; such a block counts as not ending
    // with a separator.
    if (last < 0 || last >= static_cast<int>(content.size()))
        return false;
    const kachar c = content[static_cast<std::size_t>(last)];
    return c == PAR_CHAR || c == NEW_LIGN_CHAR;
}

bool Block::isMemoStartAfterComment() const {
    const auto comment = commentOwnerOf(this);
    if (!comment || !prevBlock)
        return false;
    // The second case covers a paragraph end still inside the block in front: a comment ending at
    // 5 and a block 0..6 with a separator at 5.
    return comment->getEnd() == prevBlock->getEnd() ||
           (prevBlock->getEnd() == comment->getEnd() + 1 && prevBlock->isEndingWithSeparator());
}

bool Block::merge(Block* other) {
    if (other == this || !mergeable(other))
        return false;
    // Carets are turned into document positions first, as their stored distance counts from an end
    // that the merge moves. For 0..5 with its caret at 3, merging 5..9 changes the distance from 2
    // to 6.
    const int ownCaret = hasCaret() ? getCaretPos() : -1;
    const int otherCaret = other->hasCaret() ? other->getCaretPos() : -1;
    setRange(Range::merge(getRange(), other->getRange()));
    if (ownCaret >= 0)
        setCaret(ownCaret, false);
    else if (otherCaret >= 0)
        setCaret(otherCaret, false);
    if (other->groupLeader != groupLeader) {
        Block* former = other->groupLeader;
        // The blocks behind `other` that shared its leader move along, so the two groups become
        // one.
        for (Block* b = other; b && b->groupLeader == former; b = b->nextBlock)
            b->setGroupLeader(groupLeader);
    }
    dirty = true;
    deleteBlock(other);
    // A block that was not yet in the list has no neighbours for `deleteBlock` to join, so the
    // following block, which the grown range may now touch, is checked here.
    if (nextBlock && mergeable(nextBlock))
        merge(nextBlock);
    return true;
}

bool Block::mergeIfMergeable(Block* block, Block*& other) {
    if (!block || !other)
        return false;
    Block* next = block->nextBlock;
    if (block->mergeable(other)) {
        // Goes back to the earliest neighbour that fits. For blocks 0..4 and 6..9 and a new 3..8,
        // the first takes it and becomes 0..8, then `merge` draws in the second, giving 0..9.
        Block* target = block;
        while (target->prevBlock && target->prevBlock->mergeable(other))
            target = target->prevBlock;
        target->merge(other);
        other = target;
        return true;
    }
    if (next && next->mergeable(other)) {
        next->merge(other);
        other = next;
        return true;
    }
    return false;
}

// Returns the previous block if it absorbed the next one, otherwise the next one, which is null at
// the list's end. Callers that loop must go on from this result, because the merge may have
// deleted the block they knew as next.
Block* Block::deleteBlock(Block* block) {
    if (!block)
        return nullptr;
    block->touchIndex();
    Block* previous = block->prevBlock;
    Block* next = block->nextBlock;
    if (previous)
        previous->nextBlock = next;
    if (next)
        next->prevBlock = previous;
    block->prevBlock = block->nextBlock = nullptr;
    // No block may keep the deleted one as its leader: each run that had it leads itself.
    for (Block* b = next; b && block->followers.value > 0; b = b->nextBlock)
        if (b->groupLeader == block)
            b->setAsGroupLeader();
    // Leading itself takes the block out of its former leader's follower count before it is freed.
    block->setGroupLeader(block);
    delete block;
    if (previous && next && previous->merge(next))
        return previous;
    return next;
}

Block* Block::deleteBlocksForDocument(Block* first, const Document* document, Block* leader) {
    // Marked in a pass of its own, since deleting a leader gives its followers a new one and a
    // later comparison with `leader` would miss them. A null `leader` selects the document's
    // blocks in all groups.
    for (Block* b = first; b; b = b->nextBlock)
        b->pendingDelete = documentOf(b) == document && (!leader || b->groupLeader == leader);
    Block* b = first;
    while (b) {
        if (!b->pendingDelete) {
            b = b->nextBlock;
            continue;
        }
        const bool wasFirst = b == first;
        Block* replacement = deleteBlock(b);
        if (wasFirst)
            first = replacement;
        b = replacement;
    }
    return first;
}

// Ranges are compared in positions from before the removal, so a block is adjusted once, when the
// walk reaches it, and then joined with the block in front if they now touch.
void Block::narrowBlock(Block* block, const Range& removed, Block*& head) {
    if (!block || removed.getLength() <= 0)
        return;
    const Document* document = documentOf(block);
    const int s = removed.getStart();
    const int e = removed.getEnd();
    const int length = removed.getLength();
    // The space below the block in front follows whether the block after it is empty.
    Block* const before = block->prevBlock;
    const auto following = [before] {
        const Block* next = before ? before->nextBlock : nullptr;
        return std::make_pair(next ? documentOf(next) : nullptr, next && next->isEmpty());
    };
    const auto followingBefore = following();
    Block* current = block;
    while (current) {
        // A block that ends exactly at the removal's end does not count as inside. Removing 5..10
        // turns a block 5..10 into the empty block 5..5 instead of deleting it.
        const bool intersects = current->getRange().intersects(removed);
        // An empty block inside the removed range goes like the blocks inside it.
        const bool inside = current->getStart() >= s && current->getEnd() < e &&
                            (intersects || (current->isEmpty() && current->getStart() < e));
        if (inside) {
            // Taken before the deletion, while the link to the next block still exists. Without a
            // previous block no merge can replace that next one.
            if (!current->prevBlock)
                head = current->nextBlock;
            Block* previous = current->prevBlock;
            Block* replacement = deleteBlock(current);
            if (replacement && replacement == previous)
                current = replacement->getNextBlockForSameDoc();
            else
                current = findFirstBlockForDoc(replacement, document);
            continue;
        }
        if (intersects) {
            // Removing 5..10 leaves three cases: a block 7..15 keeps its tail and becomes 5..10, a
            // block 0..20 loses its middle and becomes 0..15, and a block 0..8 is cut to 0..5.
            if (current->getStart() >= s) {
                const int end = current->getEnd();
                current->setRange(Range(e, end - e));
                current->move(-length);
            } else if (e < current->getEnd()) {
                current->append(-length);
            } else {
                current->setLength(s - current->getStart());
            }
            current->dirty = true;
        } else if (current->getStart() >= e) {
            current->move(-length);
        }
        Block* previous = current->prevBlock;
        // Removing the separator at 3 between 0..3 and 4..8 moves the second block to 3..7; they
        // touch and become 0..7.
        if (previous && previous->mergeable(current)) {
            previous->merge(current);
            current = previous->getNextBlockForSameDoc();
        } else {
            current = current->getNextBlockForSameDoc();
        }
    }
    if (before && following() != followingBefore)
        before->dirty = true;
}

Block* Block::extendBlock(Block* block, const Range& inserted) {
    if (!block || inserted.getLength() <= 0)
        return nullptr;
    const Document* document = documentOf(block);
    const int s = inserted.getStart();
    const int length = inserted.getLength();
    Block* grower = nullptr;
    for (Block* b = block; b; b = b->getNextBlockForSameDoc()) {
        if (b->getStart() <= s && s <= b->getEnd()) {
            grower = b;
            break;
        }
        if (b->getStart() > s)
            break;
    }
    // Blocks behind the insertion move. Of two blocks touching at the insertion point (a memo
    // between them) only the first takes the text; the second moves with the rest.
    for (Block* b = findLastBlockForDoc(block, document, false); b && b != grower;
         b = b->getPrevBlockForSameDoc()) {
        if (b->getStart() > s || (grower && b->getStart() == s))
            b->move(length);
        else
            break;
    }
    if (!grower)
        return nullptr;
    // The block stops being empty, which changes the space below the block in front of it.
    if (grower->isEmpty()) {
        if (Block* previous = grower->getPrevBlockForSameDoc())
            previous->dirty = true;
    }
    grower->append(length);
    grower->dirty = true;
    return grower->autoSplitBlock();
}

// Shifts from the block to the end of the list, passing over blocks of other documents.
void Block::moveBlocks(Block* block, int n) {
    if (!block)
        return;
    const Document* document = documentOf(block);
    Block* from = block;
    // Moving back can close the gap to the block in front: 6..9 moved by -2 touches 0..4 and they
    // become 0..7. The block is gone then, so the walk goes on behind the survivor, whose text is
    // already shifted.
    if (n < 0 && block->prevBlock) {
        block->move(n);
        Block* previous = block->prevBlock;
        Block* survivor = block;
        if (previous->mergeable(block)) {
            previous->merge(block);
            survivor = previous;
        }
        from = survivor->nextBlock;
    }
    for (Block* b = from; b; b = b->nextBlock)
        if (documentOf(b) == document)
            b->move(n);
}
