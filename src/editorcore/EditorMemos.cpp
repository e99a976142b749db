// The memo blocks of comments: showing, hiding and toggling them, the local-memo mode's lists,
// and keeping the memo runs behind their comments' ends while texts, comments and memo lists
// change.
#include "editorcore/EditorModel.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "editorcore/VisibleComments.h"

#include <algorithm>

namespace {

// The list includes the AI impulses, and its order is the order in which the blocks of a run are
// built.
EditorModel::MemoList memosOf(const Comment& comment) {
    return comment.getMemos(Memoable::memosAndImpulses());
}

const Memo* memoOfBlock(const Block* block) {
    return isMemoDocumentBlock(block) ? dynamic_cast<const Memo*>(block->getDocument().get())
                                      : nullptr;
}

// Null also stands for a memo whose owner is something other than a comment, so such memos end a
// run of comment memos.
std::shared_ptr<Comment> commentOfMemo(const Memo* memo) {
    return memo ? std::dynamic_pointer_cast<Comment>(memo->getOwner().lock()) : nullptr;
}

// Compares addresses only; the document passed in is not dereferenced.
bool listed(const EditorModel::MemoList& memos, const Document* document) {
    return std::any_of(memos.begin(), memos.end(),
                       [&](const auto& m) { return m.get() == document; });
}

bool listed(const EditorModel::CommentList& comments, const Comment* comment) {
    return std::any_of(comments.begin(), comments.end(),
                       [&](const auto& c) { return c.get() == comment; });
}

Block* firstOfChain(Block* block) {
    while (block && block->getPrevBlock())
        block = block->getPrevBlock();
    return block;
}

bool hasBlockIn(Block* head, const Document* document) {
    return Block::findFirstBlockForDoc(head, document) != nullptr;
}

/// Starting at the block, steps over the memo blocks that follow it and belong to comments of
/// the same document displaying before the comment; the block reached.
Block* memoOwnerInsertionAnchor(Block* block, const Comment* comment) {
    Block* anchor = block;
    while (Block* next = anchor->getNextBlock()) {
        // With the runs of comments 1 and 3 behind the text, comment 2 steps over the first run
        // and stops at the third, landing between them. A text block, a memo without a comment or
        // a comment on another document also ends the walk.
        const auto owner = commentOfMemo(memoOfBlock(next));
        if (!owner || owner->getDocument() != comment->getDocument() ||
            !Comment::displayBefore(*owner, *comment))
            break;
        anchor = next;
    }
    return anchor;
}

/// The last consecutive block of the memo from its first block behind the anchor.
Block* lastBlockOfMemoAfter(Block* anchor, const Document* memo) {
    // Null tells the caller that no block of the memo exists behind the anchor, in which case the
    // anchor stays where it was.
    Block* first = Block::findFirstBlockForDoc(anchor, memo);
    return first ? Block::findLastBlockForDoc(first, memo, true) : nullptr;
}

/// Marks the memo blocks standing in one run with the block (before and after it) dirty: the
/// blocks whose spacing and surfaces can change when memo blocks come or go beside them.
void markRunDirty(Block* block) {
    if (!block)
        return;
    // The backward loop starts at the block itself. If that is a text block it stops at once, and
    // the second loop still marks the memos that follow.
    for (Block* b = block; b && isMemoDocumentBlock(b); b = b->getPrevBlock())
        b->setDirty();
    for (Block* b = block->getNextBlock(); b && isMemoDocumentBlock(b); b = b->getNextBlock())
        b->setDirty();
}

/// Deletes the blocks of the document (only those led by the leader when given) from the chain
/// and marks the memo runs beside them dirty; returns the chain's new first block. deleted tells
/// whether any block went.
Block* deleteMemoBlocks(Block* head, const Document* memo, Block* leader, bool& deleted) {
    deleted = false;
    for (Block* b = head; b;) {
        if (b->getDocument().get() != memo || (leader && b->getGroupLeader() != leader)) {
            b = b->getNextBlock();
            continue;
        }
        // Neighbour and head position are noted before the deletion, since b may not be used
        // afterwards. A merge keeps the earlier block, so previous remains usable.
        Block* previous = b->getPrevBlock();
        const bool first = b == head;
        Block* replacement = Block::deleteBlock(b);
        deleted = true;
        if (first)
            head = replacement;
        markRunDirty(previous);
        markRunDirty(replacement);
        // The walk resumes at the replacement itself, not behind it, so a further block of the
        // same memo is tested and deleted as well.
        b = replacement;
    }
    return head;
}

} // namespace

// --- queries -----------------------------------------------------------------------------------

bool EditorModel::areAllMemosVisible(Block* block, const CommentList& comments) const {
    // True for an empty list, so callers that toggle have to rule that case out themselves if it
    // matters.
    return std::all_of(comments.begin(), comments.end(), [&](const auto& c) {
        return VisibleComments::isMemoVisible(c.get(), block);
    });
}

bool EditorModel::isMemoExpanded(Block* block, const std::shared_ptr<Comment>& comment) const {
    if (!comment)
        return false;
    if (!isLocalMemoMode())
        return VisibleComments::isMemoVisible(comment.get(), block);
    // In local memo mode one displayed memo is enough to count as expanded, and the whole
    // displayed chain is searched, whatever the block passed in.
    for (const auto& memo : locallyCreatedMemosOf({comment}))
        if (hasBlockIn(startBlock, memo.get()))
            return true;
    return false;
}

EditorModel::CommentList EditorModel::getShownComments() const {
    return commentsByVisibility(true);
}

EditorModel::CommentList EditorModel::getHiddenComments() const {
    return commentsByVisibility(false);
}

// Visibility is tested per block. A comment reported for several blocks can thus appear more than
// once, and even in both the shown and the hidden list.
EditorModel::CommentList EditorModel::commentsByVisibility(bool visible) const {
    CommentList out;
    for (Block* b = startBlock; b; b = b->getNextBlock())
        if (!b->hasNoDocument())
            for (auto& c : PassageRegistry::getComments(b->getDocument().get(), b->getRange()))
                if (VisibleComments::isMemoVisible(c.get(), b) == visible)
                    out.push_back(std::move(c));
    return out;
}

bool EditorModel::isCaretInMemo() const {
    return isMemoDocumentBlock(getBlockWithCaret());
}

// --- blocks ------------------------------------------------------------------------------------

void EditorModel::removeMemoBlocksInChainOf(const MemoList& memos, Block* block) {
    // Works on whichever chain the block belongs to, displayed or buffered, by walking to its
    // head. All given memos lose all their blocks there.
    Block* head = firstOfChain(block);
    if (!head)
        return;
    // Noted before deleting: the head itself may be replaced, and then the comparison with the two
    // start pointers would no longer tell which one to update.
    const bool shown = head == startBlock;
    const bool buffered = head == bufferStartBlock;
    for (const auto& memo : memos) {
        bool deleted = false;
        if (memo)
            head = deleteMemoBlocks(head, memo.get(), nullptr, deleted);
        // The counter rises by one for a memo that lost blocks, however many they were. Callers
        // compare it before and after to learn whether block pointers may have become stale.
        memoBlockDeletions += deleted ? 1 : 0;
    }
    if (shown)
        startBlock = head;
    if (buffered)
        bufferStartBlock = head;
    // Lets buildMemoBlocksFor find its way back into the chain when its own start block was merged
    // away.
    lastChainHead = head;
}

// Touches the displayed chain only. With a group leader just the blocks of that group go; null
// removes the memos wherever they stand.
void EditorModel::removeMemoBlocksFor(const MemoList& memos, Block* groupLeader) {
    for (const auto& memo : memos) {
        bool deleted = false;
        if (memo)
            startBlock = deleteMemoBlocks(startBlock, memo.get(), groupLeader, deleted);
        memoBlockDeletions += deleted ? 1 : 0;
    }
}

void EditorModel::markMemoBlocksDirty() {
    for (Block* b = startBlock; b; b = b->getNextBlock())
        if (isMemoDocumentBlock(b))
            b->setDirty();
}

// Puts the comment's memos behind the block holding its end and returns that owner block, or null
// if the passage is not in the chain. Existing blocks of these memos are removed first, so a
// repeated call does not duplicate them. Rendering is left to the caller.
Block* EditorModel::buildMemoBlocksFor(const Comment* comment, Block* start) {
    if (!comment || !start)
        return nullptr;
    int end = 0;
    Block* owner = Block::findLastBlockOfPassage(start, comment, end);
    if (!owner)
        return nullptr;
    const MemoList memos = memosOf(*comment);
    // Without memos nothing is shown; a split would only leave two touching blocks of one
    // paragraph behind.
    if (memos.empty())
        return owner;
    const int before = memoBlockDeletions;
    removeMemoBlocksInChainOf(memos, start);
    if (memoBlockDeletions != before) {
        // Deleting blocks merges the text around them: the start block may be gone (its
        // address is only compared, never followed).
        bool alive = false;
        // Looks for the old start block by address along the surviving chain. If it is gone, the
        // search for the owner restarts at the chain's head.
        for (Block* b = lastChainHead; b && !alive; b = b->getNextBlock())
            alive = b == start;
        if (!alive)
            start = lastChainHead;
        // The owner has to be looked up again in any case, because a merge can have changed which
        // block holds the comment's end.
        owner = Block::findLastBlockOfPassage(start, comment, end);
        if (!owner)
            return nullptr;
    }
    // The split makes room for the memos: a block 0–100 with a comment ending at 60 becomes 0–60,
    // the memos, then 60–100. The insertion anchor is searched afterwards, behind the first part.
    owner->splitOn(comment->getEnd());
    Block* anchor = memoOwnerInsertionAnchor(owner, comment);
    for (const auto& memo : memos) {
        addText(memo, 0, 0, false, anchor);
        // Moving the anchor behind each inserted memo keeps the list order; with a fixed anchor
        // the memos would end up reversed.
        if (Block* last = lastBlockOfMemoAfter(anchor, memo.get()))
            anchor = last;
    }
    // Only the run the memos joined changes its layout.
    markRunDirty(owner->getNextBlock());
    return owner;
}

// Finds the block behind which a memo belongs, judged by its siblings already in the chain. Null
// means there is no reference point, or that the nearest later sibling is the chain's first block.
Block* EditorModel::findInsertionAnchorForMemo(const std::shared_ptr<Memo>& memo,
                                               Block* chainStart) const {
    if (!memo || !chainStart)
        return nullptr;
    const auto comment = commentOfMemo(memo.get());
    if (!comment)
        return nullptr;
    const MemoList memos = memosOf(*comment);
    const auto at = std::find(memos.begin(), memos.end(), memo);
    if (at == memos.end())
        return nullptr;
    // Earlier siblings are tried from the nearest outwards, and the memo goes behind the last
    // block of the first one found. For C in A, B, C, D with only A shown, that is A's last block.
    for (auto earlier = at; earlier != memos.begin();) {
        --earlier;
        if (Block* first = Block::findFirstBlockForDoc(chainStart, earlier->get())) {
            Block* last = Block::findLastBlockForDoc(first, earlier->get(), true);
            return last ? last : first;
        }
    }
    // Without an earlier sibling the nearest later one decides, and the memo goes in front of it.
    // If only D is shown, C goes behind the block preceding D.
    for (auto later = at + 1; later != memos.end(); ++later)
        if (Block* first = Block::findFirstBlockForDoc(chainStart, later->get()))
            return first->getPrevBlock();
    return nullptr;
}

// Inserts a single memo, not its siblings, into the displayed or the buffered chain. False means
// nothing was inserted, which includes a memo that already has a block there.
bool EditorModel::insertLocallyCreatedMemoBlock(const std::shared_ptr<Memo>& memo,
                                                bool intoBuffer) {
    Block* head = intoBuffer ? bufferStartBlock : startBlock;
    if (!memo || !head || hasBlockIn(head, memo.get()))
        return false;
    const auto comment = commentOfMemo(memo.get());
    if (!comment)
        return false;
    const MemoList memos = memosOf(*comment);
    const auto at = std::find(memos.begin(), memos.end(), memo);
    // If the memo listed directly before this one is on display, the new memo follows it.
    // Otherwise it is placed by the comment's end, as the first memo of a comment is.
    if (at != memos.end() && at != memos.begin()) {
        const Document* predecessor = (at - 1)->get();
        if (Block* first = Block::findFirstBlockForDoc(head, predecessor)) {
            Block* last = Block::findLastBlockForDoc(first, predecessor, true);
            Block* anchor = last ? last : first;
            // The new blocks take over the predecessor's group leader. Indentation and removal by
            // leader depend on the whole run sharing one.
            Block* leader = anchor->getGroupLeader();
            addText(memo, 0, 0, intoBuffer, anchor);
            for (Block* b = anchor->getNextBlock(); b && b->getDocument() == memo;
                 b = b->getNextBlock()) {
                b->setGroupLeader(leader);
                b->setDirty();
            }
            return true;
        }
    }
    // position is a variable of its own because getSplitBlock receives it, and the split then uses
    // the value it holds after that call.
    int position = comment->getEnd();
    Block* split = VisibleComments::getSplitBlock(
        position, Block::findFirstBlockForDoc(head, comment->getDocument().get()));
    if (!split)
        return false;
    split->splitOn(position);
    // Runs of comments displayed earlier are stepped over first, so the memo does not land in
    // front of them.
    addText(memo, 0, 0, intoBuffer, memoOwnerInsertionAnchor(split, comment.get()));
    return true;
}

// --- showing and hiding ------------------------------------------------------------------------

void EditorModel::clearSelectionsIn(const MemoList& memos) {
    // One selection inside the memos clears all selections. The function returns right after that,
    // since the loop must not go on over a list that has just been emptied.
    for (const auto& selection : selections)
        if (selection && listed(memos, selection->getDocument().get())) {
            clearSelections();
            return;
        }
}

// The content size must be recalculated first, because the scroll bar reads its height.
void EditorModel::refreshScrollBar() {
    recalcCurSize();
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

// False means there was nothing to do. True does not promise visible memos: it is also returned
// when the owner block could not be found.
bool EditorModel::showMemo(Block* block, const Comment* comment) {
    if (VisibleComments::isMemoVisible(comment, block))
        return false;
    if (!comment)
        return false;
    const int end = comment->getEnd();
    const Document* document = comment->getDocument().get();
    if (!buildMemoBlocksFor(comment, block))
        return true;
    renderAll(true, kastr());
    Block* caret = getBlockWithCaret();
    // A caret standing exactly at the comment's end could belong to either side of the split. It
    // is put on the text in front of the memos.
    if (caret && caret->getDocument().get() == document && caret->getCaretPos() == end)
        setCaretOnBlock(block, end, false, false);
    return true;
}

// Removes the comment's memos from the group of its owner block only. False means they were not
// visible at this block.
bool EditorModel::hideMemo(Block* block, const Comment* comment, bool scroll) {
    if (!VisibleComments::isMemoVisible(comment, block))
        return false;
    int end = 0;
    Block* owner = Block::findLastBlockOfPassage(block, comment, end);
    // Caret state and block end are read before the removal, which may delete the caret's block
    // and merge the text behind into this one.
    const bool caretInMemo = isCaretInMemo();
    const int blockEnd = block->getEnd();
    const MemoList memos = memosOf(*comment);
    // Selections go before the blocks do, so that none is left pointing into a memo no longer on
    // display.
    clearSelectionsIn(memos);
    removeMemoBlocksFor(memos, owner->getGroupLeader());
    // Kept as it is: a full layout (under the main-window lock, as every render).
    renderAll(false, kastr());
    updateDocIDs();
    if (caretInMemo) {
        setCaretOnBlock(block, blockEnd, false, false);
        if (scroll)
            scrollToCaret();
    }
    return true;
}

void EditorModel::toggleMemo(Block* block, const CommentList& comments, bool scroll) {
    if (isLocalMemoMode()) {
        const MemoList memos = locallyCreatedMemosOf(comments);
        if (memos.empty())
            return;
        // In local memo mode a single displayed memo makes the toggle hide them all. The normal
        // mode below works the other way round: unless all are visible, it shows the missing ones.
        const bool anyShown = std::any_of(memos.begin(), memos.end(), [&](const auto& m) {
            return hasBlockIn(startBlock, m.get());
        });
        if (!anyShown) {
            for (const auto& memo : memos) {
                // The collapsed list must follow each toggle, because restoreMemosToBuffer leaves
                // collapsed memos out when it fills the buffer.
                forgetCollapsedLocalMemo(memo.get());
                insertLocallyCreatedMemoBlock(memo, false);
            }
        } else {
            clearSelectionsIn(memos);
            removeMemoBlocksFor(memos, nullptr);
            rememberCollapsedLocalMemos(memos);
        }
        renderAll(true, kastr());
        commentsDirty = true;
        refreshScrollBar();
        return;
    }
    if (areAllMemosVisible(block, comments)) {
        for (const auto& comment : comments)
            hideMemo(block, comment.get(), scroll);
    } else {
        for (const auto& comment : comments)
            showMemo(block, comment.get());
    }
}

// Toggles the comments touching the one character at the position. False means no block or no
// comment was found there, so the caller can try another position.
bool EditorModel::toggleMemo(const std::shared_ptr<Document>& document, int position) {
    if (!document)
        return false;
    Block* block = Block::getBlockOnPos(position, document.get(), startBlock);
    if (!block)
        return false;
    const CommentList comments = PassageRegistry::getComments(document.get(), Range(position, 1));
    if (comments.empty())
        return false;
    toggleMemo(block, comments, true);
    return true;
}

bool EditorModel::toggleMemosAtCaret() {
    Block* block = getBlockWithCaret();
    if (!block || block->hasNoDocument())
        return false;
    if (isMemoDocumentBlock(block)) {
        // From inside a memo the toggle is aimed at the last character of the text before it,
        // which is where a comment with this memo run ends.
        Block* text = block->getPrevBlock(1);
        return text && toggleMemo(text->getDocument(), text->getEnd() - 1);
    }
    const int caret = block->getCaretPos();
    // The character behind the caret is tried first, then the one before it. With a comment on
    // 10–20 and the caret at 20, position 19 is the one inside the comment. At 0 there is no
    // second try.
    return toggleMemo(block->getDocument(), caret) ||
           (caret > 0 && toggleMemo(block->getDocument(), caret - 1));
}

// Shows the memos of the given comments in the displayed or the buffered chain. The buffer gets
// just the blocks, without rendering, caret or scroll bar work.
void EditorModel::showComments(const CommentList& comments, bool inBuffer) {
    Block* head = inBuffer ? bufferStartBlock : startBlock;
    if (!head)
        return;
    for (Block* b = Block::getLastBlock(head); b;) {
        // The walk runs from the end, so memos inserted behind b do not get visited. The
        // predecessor is fetched before b is split or deleted.
        Block* previous = b->getPrevBlock();
        const int deletions = memoBlockDeletions;
        if (!b->isEmpty() && !b->hasNoDocument())
            for (const auto& c :
                 PassageRegistry::getComments(b->getDocument().get(), b->getRange()))
                if (listed(comments, c.get())) {
                    // showMemo passes over comments already visible; the buffer branch has to test
                    // that itself. This is also what ends the repeated walk after a restart.
                    if (!inBuffer)
                        showMemo(b, c.get());
                    else if (!VisibleComments::isMemoVisible(c.get(), b))
                        buildMemoBlocksFor(c.get(), b);
                }
        // Old memo blocks went (and the text around them merged): the walk starts again from
        // the end; the comments already shown are passed over.
        if (memoBlockDeletions != deletions)
            previous = Block::getLastBlock(inBuffer ? bufferStartBlock : startBlock);
        b = previous;
    }
    if (inBuffer)
        return;
    renderAll(true, kastr());
    commentsDirty = true;
    refreshScrollBar();
}

// Counterpart of showComments, again for either chain. The document IDs are updated on every path,
// even if there is no buffer.
void EditorModel::hideComments(const CommentList& comments, bool inBuffer) {
    Block* head = inBuffer ? bufferStartBlock : startBlock;
    if (inBuffer && !head) {
        updateDocIDs();
        return;
    }
    for (Block* b = Block::getLastBlock(head); b; b = b->getPrevBlock()) {
        if (b->isEmpty() || b->hasNoDocument())
            continue;
        for (const auto& c : PassageRegistry::getComments(b->getDocument().get(), b->getRange())) {
            if (!listed(comments, c.get()) || !VisibleComments::isMemoVisible(c.get(), b))
                continue;
            const MemoList memos = memosOf(*c);
            // Only blocks behind b go, and a merge keeps the earlier block: b stays.
            for (Block* m = b->getNextBlock(); m && isMemoDocumentBlock(m);) {
                // The run behind b may contain memos of other comments; these are stepped over and
                // stay, and the search goes on behind them.
                if (listed(memos, m->getDocument().get())) {
                    m = Block::deleteBlock(m);
                    ++memoBlockDeletions;
                } else {
                    m = m->getNextBlock();
                }
            }
        }
    }
    if (inBuffer) {
        updateDocIDs();
        return;
    }
    renderAll(true, kastr());
    commentsDirty = true;
    refreshScrollBar();
    updateDocIDs();
}

void EditorModel::showAllComments() {
    insertAllMemoBlocks();
    renderAll(true, kastr());
    commentsDirty = true;
    refreshScrollBar();
    view.notifyEditorAction(EditorAction::ALL_MEMOS_SHOWN);
}

// Starts by hiding everything, so that each run is built afresh in its proper order. The caller
// has to render.
void EditorModel::insertAllMemoBlocks() {
    hideAllComments(false);
    if (isLocalMemoMode()) {
        for (const auto& memo : lockedLocallyCreatedMemos()) {
            // Needed because hideAllComments has just entered all local memos in the collapsed
            // list.
            forgetCollapsedLocalMemo(memo.get());
            insertLocallyCreatedMemoBlock(memo, false);
        }
    } else {
        std::vector<std::shared_ptr<Passage>> found;
        for (Block* b = startBlock; b; b = b->getNextBlock()) {
            if (b->isEmpty() || b->hasNoDocument() || isMemoDocumentBlock(b))
                continue;
            for (auto& c : PassageRegistry::getComments(b->getDocument().get(), b->getRange()))
                found.push_back(std::move(c));
        }
        // A comment spanning several blocks is found once per block. Sorting by pointer brings the
        // duplicates together, as unique removes only adjacent ones; the second sort then sets the
        // order in which the runs are built.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        std::sort(found.begin(), found.end(), PassageRegistry::compare_pos_code);
        for (const auto& passage : found)
            buildMemoBlocksFor(static_cast<const Comment*>(passage.get()), startBlock);
    }
}

// Removes the memo runs of comments and keeps other memo blocks, such as memos without a comment.
// With moveCaret the caret leaves the memo first, while its block still exists.
void EditorModel::hideAllComments(bool moveCaret) {
    clearSelections();
    if (moveCaret)
        setCaretOutsideOfMemo();
    if (isLocalMemoMode()) {
        const MemoList memos = lockedLocallyCreatedMemos();
        removeMemoBlocksFor(memos, nullptr);
        rememberCollapsedLocalMemos(memos);
    } else {
        // Remembers the last block that is not a memo; the memos behind it are judged against that
        // block's end.
        const Block* text = nullptr;
        for (Block* b = startBlock; b;) {
            if (!isMemoDocumentBlock(b)) {
                text = b;
                b = b->getNextBlock();
                continue;
            }
            const auto comment = commentOfMemo(memoOfBlock(b));
            bool remove = false;
            if (comment && text && !text->hasNoDocument() &&
                comment->getDocument() == text->getDocument()) {
                const int end = text->getEnd();
                // Behind a text block ending at 60, memos of comments on 20–60 and on 50–80 are
                // removed, while those of a comment on 70–90 stay.
                remove = (comment->getStart() <= end && end < comment->getEnd()) ||
                         comment->getEnd() == end;
            }
            if (!remove) {
                b = b->getNextBlock();
                continue;
            }
            const bool first = b == startBlock;
            // The deletion may return the text block itself, grown by a merge. The walk then
            // continues behind it, provided a block follows.
            Block* replacement = Block::deleteBlock(b);
            ++memoBlockDeletions;
            if (first)
                startBlock = replacement;
            // A merge keeps the earlier block: the text block seen last may have grown.
            b = replacement && replacement->getNextBlock() && replacement == text
                    ? replacement->getNextBlock()
                    : replacement;
        }
        markMemoBlocksDirty();
    }
    commentsDirty = true;
    refreshScrollBar();
    updateDocIDs();
}

// Prefers the end of the nearest text before the memo run and falls back to the start of the text
// after it. With memos alone in the chain the caret stays where it is.
void EditorModel::setCaretOutsideOfMemo() {
    Block* caret = getBlockWithCaret();
    if (!isMemoDocumentBlock(caret))
        return;
    Block* text = caret->getPrevBlock();
    while (text && isMemoDocumentBlock(text))
        text = text->getPrevBlock();
    if (text) {
        setCaretOnBlock(text, text->getEnd(), false, false);
        return;
    }
    text = caret->getNextBlock();
    while (text && isMemoDocumentBlock(text))
        text = text->getNextBlock();
    if (text)
        setCaretOnBlock(text, text->getStart(), false, false);
}

void EditorModel::setShowMemos(bool show) {
    if (state.showMemos == show)
        return;
    state.showMemos = show;
    // The anchor is taken before blocks come or go and restored afterwards, so the view stays with
    // the same text.
    const ScrollPos anchor = getScrollPos(show);
    updateShowMemos();
    if (anchor.document)
        scrollToCaret(anchor, 1);
}

// Changes the same blocks as updateShowMemos but renders through renderVisibleFirst, and in both
// directions only after the blocks have changed.
void EditorModel::updateShowMemosVisibleFirst() {
    if (state.showMemos) {
        insertAllMemoBlocks();
        renderVisibleFirst();
        commentsDirty = true;
        refreshScrollBar();
        view.notifyEditorAction(EditorAction::ALL_MEMOS_SHOWN);
        return;
    }
    hideAllComments(true);
    view.notifyEditorAction(EditorAction::ALL_MEMOS_HIDDEN);
    renderVisibleFirst();
}

// Showing renders at once inside showAllComments, hiding only requests a delayed render.
void EditorModel::updateShowMemos() {
    if (state.showMemos) {
        showAllComments();
        return;
    }
    hideAllComments(true);
    view.notifyEditorAction(EditorAction::ALL_MEMOS_HIDDEN);
    delayedRenderAll(false, kastr());
}

// --- keeping memo runs in place ----------------------------------------------------------------

void EditorModel::restoreCaret(const std::shared_ptr<Document>& document, int position,
                               Block* hint) {
    // A negative position is how callers say that there was no caret to restore.
    if (!document || position < 0)
        return;
    // The last block holding the position keeps the caret. Blocks of a document follow each
    // other in range order: from a hint of that document starting at or before the position
    // no earlier block can be that last one.
    Block* from = hint && hint->getDocument() == document && hint->getStart() <= position
                      ? hint
                      : Block::findFirstBlockForDoc(startBlock, document.get());
    Block* holder = nullptr;
    // With blocks 0–60 and 60–100 both contain position 60, and the later one wins. The loop ends
    // at the first block starting behind the position.
    for (Block* b = from; b && position >= b->getStart(); b = b->getNextBlockForSameDoc())
        if (position <= b->getEnd())
            holder = b;
    // Leaves a caret that is already in place untouched.
    if (holder && !(holder->hasCaret() && holder->getCaretPos() == position))
        setCaretOnBlock(holder, position, false, true);
}

// Brings the displayed memos of a comment into line with its current end and memo list. A comment
// with no memo on display stays hidden; this does not open it.
void EditorModel::syncMemoBlocks(const std::shared_ptr<Comment>& comment) {
    if (!comment)
        return;
    if (isLocalMemoMode()) {
        MemoList shown;
        // Only memos displayed at this moment are collected, so collapsed ones are not reopened by
        // the rebuild.
        for (const auto& memo : locallyCreatedMemosOf({comment}))
            if (hasBlockIn(startBlock, memo.get()))
                shown.push_back(memo);
        if (shown.empty())
            return;
        removeMemoBlocksFor(shown, nullptr);
        for (const auto& memo : shown)
            insertLocallyCreatedMemoBlock(memo, false);
        commentsDirty = true;
        return;
    }
    // The caret is remembered as document and position, not as block, because the rebuild may
    // delete or merge its block.
    Block* caret = getBlockWithCaret();
    const std::shared_ptr<Document> caretDocument = caret ? caret->getDocument() : nullptr;
    const int caretPos = caret ? caret->getCaretPos() : -1;
    Block* owner = nullptr;
    if (rebuildMemoRun(comment, owner))
        restoreCaret(caretDocument, caretPos, owner);
}

// One displayed memo is enough to rebuild the full run, which is how a newly added memo gets its
// block. False means the chain was left untouched; true with a null owner means the old blocks
// went but no run could be built.
bool EditorModel::rebuildMemoRun(const std::shared_ptr<Comment>& comment, Block*& owner) {
    owner = nullptr;
    const MemoList memos = memosOf(*comment);
    const bool anyShown = std::any_of(
        memos.begin(), memos.end(), [&](const auto& m) { return hasBlockIn(startBlock, m.get()); });
    int end = 0;
    // The passage is looked up before anything is deleted, so memos are not removed when there is
    // no place to put them back.
    if (!anyShown || !Block::findLastBlockOfPassage(startBlock, comment.get(), end))
        return false;
    removeMemoBlocksFor(memos, nullptr);
    // Building starts at the owner block: nothing of the comment's memos is left to delete, so
    // the search does not walk the chain again.
    Block* start = Block::findLastBlockOfPassage(startBlock, comment.get(), end);
    owner = buildMemoBlocksFor(comment.get(), start ? start : startBlock);
    if (!owner)
        logModelWarning("syncMemoBlocks: Aufbau der Memo-Bloecke fehlgeschlagen");
    commentsDirty = true;
    return true;
}

// Repairs the order of memo runs after a comment's end or memos changed. It rebuilds the comment's
// own run, then the runs it may have passed or now shares a position with, and restores the caret
// once.
void EditorModel::refreshComment(const std::shared_ptr<Comment>& comment) {
    if (!comment)
        return;
    const MemoList memos = memosOf(*comment);
    Block* caret = getBlockWithCaret();
    const std::shared_ptr<Document> caretDocument = caret ? caret->getDocument() : nullptr;
    const int caretPos = caret ? caret->getCaretPos() : -1;
    const Document* document = comment->getDocument().get();
    const int end = comment->getEnd();
    CommentList affected;
    // The caret is put back once at the end (near the last owner block rebuilt).
    Block* hint = nullptr;
    const auto sync = [&](const std::shared_ptr<Comment>& c) {
        if (isLocalMemoMode()) {
            syncMemoBlocks(c);
            return;
        }
        Block* owner = nullptr;
        if (rebuildMemoRun(c, owner) && owner)
            hint = owner;
    };
    // Skips the comment itself, comments on other documents and those already collected, so each
    // affected run is rebuilt once.
    const auto affect = [&](const std::shared_ptr<Comment>& other) {
        if (other && other != comment && other->getDocument().get() == document &&
            !listed(affected, other.get()))
            affected.push_back(other);
    };
    Block* firstMemo = nullptr;
    for (Block* b = startBlock; b && !firstMemo; b = b->getNextBlock())
        if (isMemoDocumentBlock(b) && listed(memos, b->getDocument().get()))
            firstMemo = b;
    if (firstMemo) {
        // The memo runs standing beside this one belong to comments that may have to move.
        for (Block* b = firstMemo; b; b = b->getPrevBlock()) {
            // Going back, texts starting behind the new end are crossed. If the end shrinks to 25
            // over blocks 0–30, memo X, 30–60 and this run, then 30–60 is passed, X is collected
            // and 0–30 stops the walk.
            if (isMemoDocumentBlock(b)) {
                affect(commentOfMemo(memoOfBlock(b)));
                continue;
            }
            if (b->getDocument().get() != document || b->getStart() <= end)
                break;
        }
        for (Block* b = firstMemo; b; b = b->getNextBlock()) {
            // Going forward covers an end that has grown. With the end now at 90 and 60–80, memo
            // Y, 80–100 behind the run, Y is collected before 80–100 stops the walk.
            if (isMemoDocumentBlock(b)) {
                affect(commentOfMemo(memoOfBlock(b)));
                continue;
            }
            if (b->getDocument().get() != document || b->getEnd() >= end)
                break;
        }
        // Rebuilding the run puts the text on the right side of it: the owner block is split
        // at the comment's end and the run follows it.
        sync(comment);
    }
    if (end > 0) {
        CommentList together;
        // Comments with the same end share one run, so their order depends on each other even if
        // they were not met in the walks above. The query uses the last character before the end.
        for (auto& other : PassageRegistry::getComments(document, Range(end - 1, 1)))
            if (other->getEnd() == end)
                together.push_back(std::move(other));
        if (together.size() >= 2)
            for (const auto& other : together)
                affect(other);
    }
    // Affected comments without displayed memos are left alone by the rebuild, so collecting too
    // many costs little.
    for (const auto& other : affected)
        sync(other);
    restoreCaret(caretDocument, caretPos, hint);
}

void EditorModel::refreshCommentsEndingAt(const Document* document, int position) {
    if (!document || position <= 0)
        return;
    for (const auto& comment : PassageRegistry::getComments(document, Range(position - 1, 1)))
        if (comment->getEnd() == position)
            refreshComment(comment);
}

// Carries the display state of the visible chain over to the buffered one. In local memo mode,
// memos the user collapsed are left out.
void EditorModel::restoreMemosToBuffer() {
    if (isLocalMemoMode()) {
        for (const auto& memo : lockedLocallyCreatedMemos())
            if (!isCollapsedLocalMemo(memo))
                insertLocallyCreatedMemoBlock(memo, true);
        return;
    }
    const CommentList shown = getShownComments();
    const CommentList hidden = getHiddenComments();
    // Hiding comes before showing: a comment spanning several blocks can be in both lists, and in
    // this order it ends up shown.
    hideComments(hidden, true);
    showComments(shown, true);
}

// --- local memos -------------------------------------------------------------------------------

void EditorModel::rememberLocallyCreatedMemo(const std::shared_ptr<Memo>& memo) {
    // Ignored outside local memo mode and for memos already listed. The list holds weak references
    // and does not keep a deleted memo alive.
    if (!isLocalMemoMode() || !memo || isLocallyCreatedMemo(memo))
        return;
    locallyCreatedMemos.push_back(memo);
}

bool EditorModel::isLocallyCreatedMemo(const std::shared_ptr<Document>& document) const {
    if (!document)
        return false;
    // An expired entry locks to null and cannot match, because a null document was turned away
    // above.
    return std::any_of(locallyCreatedMemos.begin(), locallyCreatedMemos.end(),
                       [&](const auto& w) { return w.lock() == document; });
}

// Returns the living memos in order of creation. Expired entries are skipped but remain in the
// member list.
EditorModel::MemoList EditorModel::lockedLocallyCreatedMemos() const {
    MemoList out;
    for (const auto& weak : locallyCreatedMemos)
        if (auto memo = weak.lock())
            out.push_back(std::move(memo));
    return out;
}

EditorModel::MemoList EditorModel::locallyCreatedMemosOf(const CommentList& comments) const {
    MemoList out;
    // The result follows the order of creation, not that of the comments passed in.
    for (auto& memo : lockedLocallyCreatedMemos()) {
        const auto owner = commentOfMemo(memo.get());
        if (owner && listed(comments, owner.get()))
            out.push_back(std::move(memo));
    }
    return out;
}

bool EditorModel::hasLocallyCreatedMemoFor(const std::shared_ptr<Comment>& comment) const {
    return !locallyCreatedMemosOf({comment}).empty();
}

// Both lists go together, since collapsed entries only have a meaning for memos that count as
// locally created.
void EditorModel::forgetLocallyCreatedMemos() {
    locallyCreatedMemos.clear();
    collapsedLocalMemos.clear();
}

void EditorModel::rememberCollapsedLocalMemos(const MemoList& memos) {
    for (const auto& memo : memos)
        if (memo && !isCollapsedLocalMemo(memo))
            collapsedLocalMemos.push_back(memo);
}

bool EditorModel::isCollapsedLocalMemo(const std::shared_ptr<Memo>& memo) const {
    return memo && std::any_of(collapsedLocalMemos.begin(), collapsedLocalMemos.end(),
                               [&](const auto& w) { return w.lock() == memo; });
}

void EditorModel::forgetCollapsedLocalMemo(const Document* document) {
    // Drops expired entries along the way, so the list of collapsed memos is tidied whenever a
    // memo is shown again.
    std::erase_if(collapsedLocalMemos, [&](const auto& w) {
        const auto memo = w.lock();
        return !memo || memo.get() == document;
    });
}
