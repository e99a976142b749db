// Creating memos from the editor (on the selection, behind an AI impulse) and deleting them
// from their delete icon.
#include "editorcore/EditorModel.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/DataItemType.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorColours.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"

#include <algorithm>
#include <cmath>

using namespace corecolours;

namespace {

/// The top of the caret rectangle at the document position in the block: the line holding it,
/// read from the line starts of the last layout (a query render only without them).
int lineTopOf(Block& block, int position) {
    // The line starts are keyed by offset from the block's start, so the position is made relative
    // and clamped to the block's length; a position outside the block lands on its first or last
    // line.
    const auto& starts = block.getLineStarts();
    const int relative = std::clamp(position - block.getStart(), 0, std::max(0, block.getLength()));
    // upper_bound finds the first line starting after the offset, and the line before it holds the
    // offset. With starts at 0, 40 and 80, offset 40 finds 80 and steps back to 40, so a position
    // on a line start belongs to that line. An empty map gives begin(), which must not be
    // decremented.
    auto line = starts.upper_bound(relative);
    if (line == starts.begin())
        return block.getCaretRectOn(position).y;
    return (--line)->second.y;
}

// The call is qualified because the type asked for is the PassageType one. The exact match keeps
// Comment and AIComment apart, which the callers treat differently.
bool isExactly(const Comment& comment, PassageType type) {
    return comment.TypedObject<PassageType>::matchesExactType(type);
}

} // namespace

// Rebuilds the comment markers for the visible part of the text. The result stays valid until
// commentsDirty is set again, so whoever moves blocks, memos or the view has to set the flag; a
// new scrollBarWidth alone changes nothing.
void EditorModel::calcVisibleComments(int scrollBarWidth) {
    if (!commentsDirty)
        return;
    visibleComments.clear();
    const int size = visibleComments.getSize();
    const int x = view.getWindowSize().width - scrollBarWidth - size;
    const int viewTop = viewRect.y;
    const int viewBottom = viewRect.y + viewRect.height;
    int top = 0;
    // top enters the loop as the top of the block found at the view's upper edge and grows by each
    // block's height, so blockTop is a content coordinate, not a window one.
    for (Block* b = getBlockAt(viewTop, top); b && top <= viewBottom; b = b->getNextBlock()) {
        const int blockTop = top;
        top += b->getSize().height;
        if (top <= viewTop || b->hasNoDocument() || b->isEmpty())
            continue;
        for (const auto& comment :
             PassageRegistry::getComments(b->getDocument().get(), b->getRange())) {
            // A marker belongs to the line where its comment ends, so a block that only holds an
            // earlier part of the comment adds none. An end on either border of the block is
            // accepted.
            const int end = comment->getEnd();
            if (end < b->getStart() || end > b->getEnd())
                continue;
            // Local memo mode shows markers just for comments that own a memo created in this
            // editor.
            if (isLocalMemoMode() && !hasLocallyCreatedMemoFor(comment))
                continue;
            // The marker's y is converted to window coordinates: a block at 500 with the line at
            // 40 and the view starting at 300 gives 240.
            visibleComments.addComment({x, blockTop + lineTopOf(*b, end) - viewTop}, b, comment,
                                       isMemoExpanded(b, comment));
        }
    }
    commentsDirty = false;
}

// Turns the passage between the handles into a comment with its first memo, shows the memo and
// puts the caret into it. Null means that a precondition failed or the command left no usable
// memo; a memo is returned even if no block for it was found.
std::shared_ptr<Memo> EditorModel::createComment() {
    if (!canCreateMemo())
        return nullptr;
    const auto handled = passageHandles->getPassage();
    if (!handled)
        return nullptr;
    // Trimming works on a clone, so the handles keep the passage the user set. A passage with
    // nothing left after trimming gets no comment.
    const auto trimmed = handled->clone();
    trimmed->trim();
    if (trimmed->getLength() < 1)
        return nullptr;
    const auto document = trimmed->getDocument();
    const auto comment = PassageCommand::executeNewComment(document, trimmed->getRange());
    if (!comment)
        return nullptr;
    // The command returns the comment, not the memo, so the memo is taken as the registry's most
    // recent document. The ownership check rejects a recent document that belongs elsewhere.
    const auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    if (!memo || !comment->hasMemo(memo.get()))
        return nullptr;
    // Has an effect in local memo mode only. It must come before the rendering, because the indent
    // and the markers ask whether the memo was created locally.
    rememberLocallyCreatedMemo(memo);
    if (isLocalMemoMode())
        insertLocallyCreatedMemoBlock(memo, false);
    else
        buildMemoBlocksFor(comment.get(), startBlock);
    renderAll(true, kastr());
    if (Block* first = Block::findFirstBlockForDoc(startBlock, memo.get())) {
        setCaretOnBlock(first, 0, false, false);
        resetCaretColumn();
        commentsDirty = true;
        writeBuffer();
        scrollToCaret();
    }
    return memo;
}

// With a selection the key creates a memo, without one it shows or hides those at the caret. The
// selection is dropped even when createComment returned null, and a null result also covers the
// toggling case.
std::shared_ptr<Memo> EditorModel::onMemoKey() {
    if (canCreateMemo() && hasSelections()) {
        auto memo = createComment();
        clearSelections();
        resetPlayRange();
        repaintAll();
        return memo;
    }
    toggleMemosAtCaret();
    return nullptr;
}

// Adds a memo directly behind the AI impulse shown in the block. It returns false, without
// executing a command, if the block holds no impulse, the impulse's owner is not an AIComment, or
// the impulse already has its memo.
bool EditorModel::createMemoForAIComment(Block* block) {
    if (!block || block->hasNoDocument())
        return false;
    const auto impulse = std::dynamic_pointer_cast<AIImpuls>(block->getDocument());
    if (!impulse)
        return false;
    const auto comment = std::dynamic_pointer_cast<Comment>(impulse->getOwner().lock());
    if (!comment || !isExactly(*comment, PassageType::AIComment))
        return false;
    // Each impulse gets at most one memo directly behind it.
    const auto memos = comment->getMemos(Memoable::memosAndImpulses());
    // Take the list impulse A, memo, impulse B. For A the next entry is a memo, so the request is
    // refused; B is the last entry and may get one.
    const auto at = std::find(memos.begin(), memos.end(), impulse);
    if (at != memos.end() && at + 1 != memos.end() &&
        !std::dynamic_pointer_cast<AIImpuls>(*(at + 1)))
        return false;
    // The scroll position is taken before the command, since the new block shifts the text below
    // it.
    const ScrollPos anchor = getScrollPos();
    // The index places the memo right behind its impulse: for the first of two impulses it is 1,
    // which puts the memo before the second.
    const int index = at == memos.end() ? -1 : static_cast<int>(at - memos.begin()) + 1;
    Command::execute(DocumentCommand::createNewMemoCommand(comment, index));
    const auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    if (!memo || !comment->hasMemo(memo.get()))
        return false;
    rememberLocallyCreatedMemo(memo);
    if (isLocalMemoMode()) {
        // Just the new memo is inserted here; the comment's other memos stay as they are. The
        // impulse's blocks are marked dirty because the surface of a memo block depends on which
        // document follows it.
        insertLocallyCreatedMemoBlock(memo, false);
        for (Block* b = Block::findFirstBlockForDoc(startBlock, impulse.get()); b;
             b = b->getNextBlockForSameDoc())
            b->setDirty();
    } else {
        // Rebuilds the whole run, which brings in the new memo, but only if some memo of the
        // comment is already on display. That is why the block looked up below may be null.
        syncMemoBlocks(comment);
    }
    renderAll(true, kastr());
    writeBuffer();
    Block* first = Block::findFirstBlockForDoc(startBlock, memo.get());
    if (first)
        setCaretOnBlock(first, 0, false, false);
    resetCaretColumn();
    commentsDirty = true;
    memoTargetsDirty = true;
    if (anchor.document)
        scrollToCaret(anchor, 1);
    // If the new memo ends below the view, the view moves down until the memo and the bottom
    // margin fit. A bottom of 950, a margin of 20 and a view height of 600 scroll to 370.
    if (!isLocalMemoMode() && first) {
        const int bottom = getBlockTop(first) + first->getSize().height;
        if (bottom > viewRect.y + viewRect.height)
            scrollTo(bottom + margins.bottom - viewRect.height, 1);
    }
    return true;
}

// Deletable are memos of a plain Comment or an AIComment; memos on texts, groups or codes are
// refused. Local memo mode further limits this to memos created in this editor.
bool EditorModel::canDeleteMemoFromIcon(const std::shared_ptr<Memo>& memo) const {
    if (!memo)
        return false;
    if (isLocalMemoMode() && !isLocallyCreatedMemo(memo))
        return false;
    const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    return comment && (isExactly(*comment, PassageType::Comment) ||
                       isExactly(*comment, PassageType::AIComment));
}

// Works out the icon, its click square and the hover area in window coordinates. With marker 24,
// window 800, scroll bar 16 and a surface of 700 by 60 at (40, 100), the icon is 19 wide at (758,
// 102), the click square 24 wide at (756, 100), and the hover area 740 by 60 at (40, 100).
EditorModel::MemoDeleteTarget EditorModel::createMemoDeleteTarget(const std::shared_ptr<Memo>& memo,
                                                                  const CoreRect& surface,
                                                                  int markerSize, int windowWidth,
                                                                  int scrollBarWidth) {
    const int size = markerSize;
    // The lower limit of 1 keeps the icon from vanishing at very small marker sizes.
    const int inner = std::max(1, static_cast<int>(std::lround(size * 19.0 / 24.0)));
    const int topOffset = static_cast<int>(std::lround(size * 2.0 / 24.0));
    // The middle of the comment-marker column, whose painted part is 15/24 of the marker.
    const double centre = (windowWidth - scrollBarWidth - size) + (size * 15.0 / 24.0) / 2.0;
    MemoDeleteTarget target;
    target.targetMemo = memo;
    target.iconRect = {static_cast<int>(std::lround(centre - inner / 2.0)), surface.y + topOffset,
                       inner, inner};
    target.hitSquare = {static_cast<int>(std::lround(centre - size / 2.0)),
                        target.iconRect.y - (size - inner) / 2, size, size};
    // The hover area is the bounding box of surface and click square. It includes the gap between
    // them, so the pointer can travel from the memo to its icon without leaving the target.
    const int left = std::min(surface.x, target.hitSquare.x);
    const int top = std::min(surface.y, target.hitSquare.y);
    const int right =
        std::max(surface.x + surface.width, target.hitSquare.x + target.hitSquare.width);
    const int bottom =
        std::max(surface.y + surface.height, target.hitSquare.y + target.hitSquare.height);
    target.hoverArea = {left, top, right - left, bottom - top};
    return target;
}

// Repeats the permission check, so a caller may pass a memo whose state changed since its target
// was computed. Returns false if nothing was deleted.
bool EditorModel::deleteMemoFromIcon(const std::shared_ptr<Memo>& memo) {
    if (!canDeleteMemoFromIcon(memo))
        return false;
    view.closePopup();
    const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    // A comment does not outlive its last memo: with a count of 1 the whole comment is deleted,
    // with 2 or more just this memo.
    if (comment && comment->getMemoCount() < 2)
        PassageCommand::executeDeleteComment(comment);
    else
        Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    // Both caches are marked stale before repainting, so that markers and delete targets are
    // computed from the new blocks.
    commentsDirty = true;
    memoTargetsDirty = true;
    renderAll(true, kastr());
    updateDocIDs();
    refreshScrollBar();
    repaintAll();
    return true;
}

// --- delete targets ----------------------------------------------------------------------------

const std::vector<EditorModel::MemoDeleteTarget>&
EditorModel::getVisibleMemoDeleteTargets(int markerSize, int scrollBarWidth) {
    // The returned reference points to the cached member, so its contents change with the next
    // rebuild. New values for markerSize or scrollBarWidth take effect only once memoTargetsDirty
    // is set.
    if (!memoTargetsDirty)
        return visibleDeleteTargets;
    visibleDeleteTargets.clear();
    // Cleared before the style check, so the empty list of a memo-content editor counts as a valid
    // result too.
    memoTargetsDirty = false;
    if (editorStyle & EDITOR_STYLE_MEMO_CONTENT)
        return visibleDeleteTargets;
    const int viewTop = viewRect.y;
    const int viewBottom = viewRect.y + viewRect.height;
    const int windowWidth = view.getWindowSize().width;
    int top = 0;
    Block* b = getBlockAt(viewTop, top);
    while (b && top < viewBottom) {
        if (!isMemoDocumentBlock(b)) {
            top += b->getSize().height;
            b = b->getNextBlock();
            continue;
        }
        // The run of consecutive blocks of this memo; its visible surface is the union of the
        // surfaces of its blocks inside the view.
        const auto memo = std::dynamic_pointer_cast<Memo>(b->getDocument());
        CoreRect surface = NULL_RECT;
        // This loop consumes the whole run and leaves b on the block behind it, with top moved
        // along; the outer loop therefore must not advance again.
        while (b && b->getDocument().get() == memo.get()) {
            const int height = b->getSize().height;
            // Blocks outside the view still add their height to top but not to the surface. A
            // block ending exactly at the view's upper edge counts as outside.
            if (top + height > viewTop && top < viewBottom) {
                const CoreRect r = getMemoBackgroundRect(b, top);
                if (surface == NULL_RECT) {
                    surface = r;
                } else {
                    // Right and bottom are computed before x and y change, because width and
                    // height are relative to the old corner. Joining y 100, height 30 with y 130,
                    // height 50 gives y 100, height 80.
                    const int bottom = std::max(surface.y + surface.height, r.y + r.height);
                    const int right = std::max(surface.x + surface.width, r.x + r.width);
                    surface.x = std::min(surface.x, r.x);
                    surface.y = std::min(surface.y, r.y);
                    surface.width = right - surface.x;
                    surface.height = bottom - surface.y;
                }
            }
            top += height;
            b = b->getNextBlock();
        }
        // NULL_RECT here means that no block of the run lies in the view.
        if (memo && !(surface == NULL_RECT) && canDeleteMemoFromIcon(memo))
            visibleDeleteTargets.push_back(
                createMemoDeleteTarget(memo, surface, markerSize, windowWidth, scrollBarWidth));
    }
    return visibleDeleteTargets;
}

std::optional<EditorModel::MemoDeleteTarget>
EditorModel::getMemoDeleteTargetOn(CorePoint window, int markerSize, int scrollBarWidth) {
    // Targets are in document order and the first hit wins, so where two hover areas overlap the
    // upper memo is chosen. The point is in window coordinates.
    for (const MemoDeleteTarget& target : getVisibleMemoDeleteTargets(markerSize, scrollBarWidth))
        if (target.hoverArea.contains(window))
            return target;
    return std::nullopt;
}

// --- surfaces ----------------------------------------------------------------------------------

namespace {

// Null covers a missing block, a block without a memo and an owner that no longer exists.
std::shared_ptr<Memoable> ownerOf(const Block* block) {
    if (!block || block->hasNoDocument())
        return nullptr;
    const auto memo = std::dynamic_pointer_cast<Memo>(block->getDocument());
    return memo ? memo->getOwner().lock() : nullptr;
}

bool isCommentOwner(const std::shared_ptr<Memoable>& owner) {
    const auto comment = std::dynamic_pointer_cast<Comment>(owner);
    return comment && (isExactly(*comment, PassageType::Comment) ||
                       isExactly(*comment, PassageType::AIComment));
}

} // namespace

// A memo is indented only when it stands beneath something: its group must hold at least one block
// that is not a memo. A group of memos alone uses the full text width.
bool EditorModel::shouldIndentMemoBlock(const Block* block) const {
    if (!block || !isMemoDocumentBlock(block))
        return false;
    if (isLocalMemoMode() && !isLocallyCreatedMemo(block->getDocument()))
        return false;
    if (!isCommentOwner(ownerOf(block)))
        return false;
    const Block* leader = block->getGroupLeader();
    if (!leader)
        return false;
    // The group is the run of blocks with this leader; its leader is usually the text itself.
    for (const Block* b = leader; b && b->getGroupLeader() == leader; b = b->getNextBlock())
        if (!isMemoDocumentBlock(b))
            return true;
    return false;
}

// Gives the painted surface of a memo block in window coordinates; delete targets and hit testing
// both use it. blockTop must be the block's content coordinate, as summed up by the callers'
// loops.
CoreRect EditorModel::getMemoBackgroundRect(const Block* block, int blockTop) const {
    if (!block)
        return NULL_RECT;
    const int text = textWidth();
    // An indent moves the left edge and keeps the right one. With text width 600, indent 40, left
    // margin 20 and padding 8, x is 52 and the width 576, ending at 628 as it does without the
    // indent.
    const int width = shouldIndentMemoBlock(block) ? text - getMemoIndent() : text;
    const int padding = blockSizes.memoHorizontalPadding;
    const int vertical = blockSizes.memoBottomPadding;
    CoreRect r{margins.left + (text - width) - padding, blockTop - viewRect.y - vertical,
               width + 2 * padding, block->getSize().height};
    const Block* previous = block->getPrevBlock();
    // Next to a direct neighbour the surface grows upwards by one line space, closing the gap
    // between the two; its lower edge stays put.
    if (previous && previous->isDirectNeighbour(*block)) {
        r.y -= getLineSpace();
        r.height = block->getSize().height + getLineSpace();
    }
    const Block* next = block->getNextBlock();
    if (next && isMemoDocumentBlock(next) && next->getDocument() != block->getDocument() &&
        block->getQuoteHeightOutsideSurface() == 0)
        r.height += vertical - blockSizes.memoDocumentSpace;
    // Each deduction stops at zero, and the vertical padding is added last, so the height cannot
    // drop below that padding.
    r.height = std::max(0, r.height - block->getQuoteHeightOutsideSurface());
    r.height = std::max(0, r.height - block->getSpaceBelowSurface());
    r.height += vertical;
    return r;
}

// Finds what to highlight for a memo: the comment itself for a plain Comment, or for an AIComment
// the nearest impulse listed before the memo. In the order A, memo 1, B, memo 2, the second memo
// yields B. A memo ahead of every impulse yields null.
std::shared_ptr<DataItem> EditorModel::getMemoHighlightTarget(const std::shared_ptr<Memo>& memo) {
    if (!memo)
        return nullptr;
    const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    if (!comment)
        return nullptr;
    if (isExactly(*comment, PassageType::Comment))
        return comment;
    if (!isExactly(*comment, PassageType::AIComment))
        return nullptr;
    std::shared_ptr<DataItem> impulse;
    for (const auto& m : comment->getMemos(Memoable::memosAndImpulses())) {
        if (m == memo)
            return impulse;
        if (std::dynamic_pointer_cast<AIImpuls>(m))
            impulse = m;
    }
    return nullptr;
}

std::shared_ptr<DataItem> EditorModel::getMemoCaretHighlightTarget() const {
    const Block* holder = getBlockWithCaret();
    if (!holder || holder->hasNoDocument())
        return nullptr;
    const auto memo = std::dynamic_pointer_cast<Memo>(holder->getDocument());
    // An impulse is excluded here because the lookup would answer with the impulse before it.
    if (!memo || std::dynamic_pointer_cast<AIImpuls>(memo))
        return nullptr;
    return getMemoHighlightTarget(memo);
}

// The owner decides the colour, and a memo without a living owner gets the default. Only an
// impulse of an AIComment reacts to target, and it does so by identity.
CoreColour EditorModel::determineMemoBackgroundColour(const std::shared_ptr<Document>& document,
                                                      const std::shared_ptr<DataItem>& target) {
    const auto memo = std::dynamic_pointer_cast<Memo>(document);
    const auto owner = memo ? memo->getOwner().lock() : nullptr;
    if (!owner)
        return EDITOR_MEMO_BG_CLR;
    const bool impulse = std::dynamic_pointer_cast<AIImpuls>(memo) != nullptr;
    if (std::dynamic_pointer_cast<Text>(owner) || std::dynamic_pointer_cast<Group>(owner))
        return impulse ? AI_SHORT_IMPULS_BG_CLR : COMMENT_IN_EDITOR_BG_CLR;
    // AllMemoCode and AllAIMemoCode are taken out here and fall through to the default colour.
    if (std::dynamic_pointer_cast<Code>(owner) && !std::dynamic_pointer_cast<AllMemoCode>(owner) &&
        !std::dynamic_pointer_cast<AllAIMemoCode>(owner))
        return COMMENT_IN_EDITOR_BG_CLR;
    if (const auto comment = std::dynamic_pointer_cast<Comment>(owner);
        comment && isExactly(*comment, PassageType::AIComment)) {
        if (!impulse)
            return EDITOR_MEMO_BG_CLR;
        return target && target.get() == static_cast<const DataItem*>(memo.get())
                   ? AI_SHORT_IMPULS_BG_HOVER_CLR
                   : AI_SHORT_IMPULS_BG_CLR;
    }
    return EDITOR_MEMO_BG_CLR;
}

// Both impulse colours map to the impulse hover colour, so applying this to an already hovered
// colour changes nothing.
CoreColour EditorModel::memoHoverColour(const CoreColour& colour) {
    if (colour == AI_SHORT_IMPULS_BG_CLR || colour == AI_SHORT_IMPULS_BG_HOVER_CLR)
        return AI_SHORT_IMPULS_BG_HOVER_CLR;
    return EDITOR_MEMO_BG_HOVER_CLR;
}

std::shared_ptr<Code> EditorModel::getMemoCode(const Block* block) {
    const auto owner = ownerOf(block);
    const auto code = std::dynamic_pointer_cast<Code>(owner);
    if (!code || std::dynamic_pointer_cast<AllMemoCode>(owner) ||
        std::dynamic_pointer_cast<AllAIMemoCode>(owner))
        return nullptr;
    return code;
}

std::shared_ptr<Memo> EditorModel::getMemoSurfaceAt(CorePoint window) const {
    const CoreSize size = view.getWindowSize();
    if ((editorStyle & EDITOR_STYLE_MEMO_CONTENT) || window.x < 0 || window.y < 0 ||
        window.x >= size.width || window.y >= size.height)
        return nullptr;
    std::shared_ptr<Memo> hovered;
    const int viewBottom = viewRect.y + viewRect.height;
    int top = 0;
    // The step adds the current block's height before moving on, and it also runs after a
    // continue, so top stays right for skipped blocks.
    for (Block* b = getBlockAt(viewRect.y, top); b && top < viewBottom;
         top += b->getSize().height, b = b->getNextBlock()) {
        if (!isMemoDocumentBlock(b) || top + b->getSize().height <= viewRect.y)
            continue;
        // The search goes on after a hit because surfaces begin above their block and may overlap
        // the one before; the lower memo wins.
        if (getMemoBackgroundRect(b, top).contains(window))
            hovered = std::dynamic_pointer_cast<Memo>(b->getDocument());
    }
    return hovered;
}
