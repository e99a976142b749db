// Creating memos from the editor (on the selection, behind an AI impulse) and deleting them
// from their delete icon.
#include "editorcore/EditorModel.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/Comment.h"
#include "data/DataItemType.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"

#include <algorithm>
#include <cmath>

namespace {

/// The top of the caret rectangle at the document position in the block: the line holding it,
/// read from the line starts of the last layout (a query render only without them).
int lineTopOf(Block& block, int position) {
    const auto& starts = block.getLineStarts();
    const int relative = std::clamp(position - block.getStart(), 0, std::max(0, block.getLength()));
    auto line = starts.upper_bound(relative);
    if (line == starts.begin())
        return block.getCaretRectOn(position).y;
    return (--line)->second.y;
}

bool isExactly(const Comment& comment, PassageType type) {
    return comment.TypedObject<PassageType>::matchesExactType(type);
}

} // namespace

void EditorModel::calcVisibleComments(int scrollBarWidth) {
    if (!commentsDirty)
        return;
    visibleComments.clear();
    const int size = visibleComments.getSize();
    const int x = view.getWindowSize().width - scrollBarWidth - size;
    const int viewTop = viewRect.y;
    const int viewBottom = viewRect.y + viewRect.height;
    int top = 0;
    for (Block* b = getBlockAt(viewTop, top); b && top <= viewBottom; b = b->getNextBlock()) {
        const int blockTop = top;
        top += b->getSize().height;
        if (top <= viewTop || b->hasNoDocument() || b->isEmpty())
            continue;
        for (const auto& comment :
             PassageRegistry::getComments(b->getDocument().get(), b->getRange())) {
            const int end = comment->getEnd();
            if (end < b->getStart() || end > b->getEnd())
                continue;
            if (isLocalMemoMode() && !hasLocallyCreatedMemoFor(comment))
                continue;
            visibleComments.addComment({x, blockTop + lineTopOf(*b, end) - viewTop}, b, comment,
                                       isMemoExpanded(b, comment));
        }
    }
    commentsDirty = false;
}

std::shared_ptr<Memo> EditorModel::createComment() {
    if (!canCreateMemo())
        return nullptr;
    const auto handled = passageHandles->getPassage();
    if (!handled)
        return nullptr;
    const auto trimmed = handled->clone();
    trimmed->trim();
    if (trimmed->getLength() < 1)
        return nullptr;
    const auto document = trimmed->getDocument();
    const auto comment = PassageCommand::executeNewComment(document, trimmed->getRange());
    if (!comment)
        return nullptr;
    const auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    if (!memo || !comment->hasMemo(memo.get()))
        return nullptr;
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

std::shared_ptr<Memo> EditorModel::onMemoKey() {
    if (canCreateMemo() && hasSelections()) {
        auto memo = createComment();
        clearSelections();
        resetPlayRange();
        view.repaint();
        return memo;
    }
    toggleMemosAtCaret();
    return nullptr;
}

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
    const auto at = std::find(memos.begin(), memos.end(), impulse);
    if (at != memos.end() && at + 1 != memos.end() &&
        !std::dynamic_pointer_cast<AIImpuls>(*(at + 1)))
        return false;
    const ScrollPos anchor = getScrollPos();
    const int index = at == memos.end() ? -1 : static_cast<int>(at - memos.begin()) + 1;
    Command::execute(DocumentCommand::createNewMemoCommand(comment, index));
    const auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    if (!memo || !comment->hasMemo(memo.get()))
        return false;
    rememberLocallyCreatedMemo(memo);
    if (isLocalMemoMode()) {
        insertLocallyCreatedMemoBlock(memo, false);
        for (Block* b = Block::findFirstBlockForDoc(startBlock, impulse.get()); b;
             b = b->getNextBlockForSameDoc())
            b->setDirty();
    } else {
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
    if (!isLocalMemoMode() && first) {
        const int bottom = getBlockTop(first) + first->getSize().height;
        if (bottom > viewRect.y + viewRect.height)
            scrollTo(bottom + margins.bottom - viewRect.height, 1);
    }
    return true;
}

bool EditorModel::canDeleteMemoFromIcon(const std::shared_ptr<Memo>& memo) const {
    if (!memo)
        return false;
    if (isLocalMemoMode() && !isLocallyCreatedMemo(memo))
        return false;
    const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    return comment && (isExactly(*comment, PassageType::Comment) ||
                       isExactly(*comment, PassageType::AIComment));
}

EditorModel::MemoDeleteTarget EditorModel::createMemoDeleteTarget(const std::shared_ptr<Memo>& memo,
                                                                  const CoreRect& surface,
                                                                  int markerSize, int windowWidth,
                                                                  int scrollBarWidth) {
    const int size = markerSize;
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
    const int left = std::min(surface.x, target.hitSquare.x);
    const int top = std::min(surface.y, target.hitSquare.y);
    const int right =
        std::max(surface.x + surface.width, target.hitSquare.x + target.hitSquare.width);
    const int bottom =
        std::max(surface.y + surface.height, target.hitSquare.y + target.hitSquare.height);
    target.hoverArea = {left, top, right - left, bottom - top};
    return target;
}

bool EditorModel::deleteMemoFromIcon(const std::shared_ptr<Memo>& memo) {
    if (!canDeleteMemoFromIcon(memo))
        return false;
    view.closePopup();
    const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    if (comment && comment->getMemoCount() < 2)
        PassageCommand::executeDeleteComment(comment);
    else
        Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    commentsDirty = true;
    memoTargetsDirty = true;
    renderAll(true, kastr());
    updateDocIDs();
    refreshScrollBar();
    view.repaint();
    return true;
}
