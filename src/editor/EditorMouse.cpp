// The editor window's mouse: the press that places the caret or extends the selection, the
// counted clicks reported by the mouse watcher (the release's work, double and triple clicks,
// paragraph numbers, timestamps), drags that select with the mouse held by the editor, the
// hover of plain moves and the pointer leaving.
#include "editor/Editor.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/Media.h"
#include "data/Memo.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/CursorManager.h"
#include "uitexts/UiTexts.h"

#include <wx/event.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

constexpr int TRIPLE_CLICK_SCROLL_FLAGS = 24;
constexpr int NEARER_END_SCROLL_FLAGS = 9;
constexpr int HANDLE_DRAG_SCROLL_FLAGS = 9;

} // namespace

// --- geometry ----------------------------------------------------------------------------------

wxPoint Editor::withLineOffset(const wxPoint& point) const {
    const int contentBottom = model->getContentSize().height - model->getScrollPosition();
    const int y = std::clamp(point.y + model->getLineSpace() / 2, 0, std::max(0, contentBottom));
    return {point.x, y};
}

Block* Editor::blockUnder(const wxPoint& point, wxPoint& local) const {
    CorePoint origin;
    const CorePoint content{point.x, point.y + model->getScrollPosition()};
    Block* block = model->getBlockOnPoint(content, &origin);
    if (block)
        local = wxPoint(content.x - origin.x, content.y - origin.y);
    return block;
}

// --- press -------------------------------------------------------------------------------------

void Editor::onClickDown(wxMouseEvent& event) {
    // A click moves the caret: it blinks again.
    if (hasFocus)
        startCaretBlink();
    event.Skip();
    // One drag at a time: a press while any editor drags is swallowed.
    if (!IsEnabled() || ExtendedMouseEvents::isDragging())
        return;
    notifyEditorAction(EditorAction::EDITOR_CLICK_STARTED);
    closeCodeAssignmentPopup();
    const wxPoint point = event.GetPosition();
    // A press on a memo's delete icon starts no selection; its release deletes the memo.
    pressOnDeleteIcon = false;
    if (const auto target = model->getMemoDeleteTargetOn({point.x, point.y}, *commentMarkerSize,
                                                         scrollBar ? scrollBar->GetSize().x : 0);
        target && target->hitSquare.contains({point.x, point.y})) {
        pressOnDeleteIcon = true;
        return;
    }
    if (getParagraphNumberOn(point) || model->getFollowUpBlockOn({point.x, point.y}) ||
        model->isImmediateQuoteClickTarget({point.x, point.y})) {
        // Its release is reported at once and handled there; no drag selects from here.
        ignoreFurtherClicks();
        return;
    }
    showCaret(false);
    dragOffset = wxPoint(0, 0);
    clickDownPoint = point;
    Block* block = nullptr;
    CoreRect rect;
    const int relative = model->getCaretForClick({point.x, point.y}, block, rect);
    if (block && relative >= 0) {
        const int position = block->getStart() + relative;
        if (event.ShiftDown()) {
            model->preprocessSelection();
            model->processSelection(block, position);
        } else {
            model->writeBuffer();
            model->setCaretOnBlock(block, position, true, false);
            model->scrollToCaret();
            SetFocus();
            model->resetCaretColumn();
        }
        if (event.ControlDown())
            if (auto selection = model->getSelectionOn(block->getDocument().get(), position)) {
                model->setCurrentSelection(selection);
                model->getPassageHandler()->setPassage(selection);
                const bool nearerStart =
                    position - selection->getStart() < selection->getEnd() - position;
                model->setCaretPositionAndScroll(
                    nearerStart ? selection->getStart() : selection->getEnd(),
                    block->getDocument().get(), NEARER_END_SCROLL_FLAGS);
            }
    }
    Refresh(false);
    activate(true);
}

// --- clicks ------------------------------------------------------------------------------------

void Editor::onClick(int count, const wxMouseEvent& event) {
    if (!IsEnabled())
        return;
    // A toggle belongs to the place it was set at: a click anywhere forgets it.
    model->resetToggleStyle();
    onClickUp(event);
    if (count == 2)
        onDoubleClick(event);
    else if (count > 2)
        onTrippleClick(event);
    notifyEditorAction(EditorAction::EDITOR_CLICKED);
}

void Editor::onClickUp(const wxMouseEvent& event) {
    clickDownPoint = wxPoint(-1, -1);
    const wxPoint point = event.GetPosition();
    pressOnDeleteIcon = false;
    if (deleteMemoFromIconAt(point))
        return;
    if (const auto number = getParagraphNumberOn(point)) {
        Block* block = number->block;
        if (!block || !block->getDocument() || block->getDocType() != 1)
            return;
        Block* startBlock = block;
        int startNumber = number->number;
        const EditorModel::ParagraphAnchor& anchor = model->getParagraphAnchor();
        if (event.ShiftDown() && anchor.document.lock() == block->getDocument()) {
            for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
                if (b == anchor.block) {
                    startBlock = anchor.block;
                    startNumber = anchor.number;
                    break;
                }
        }
        if (model->selectParagraphNumberRange(startBlock, startNumber, block, number->number,
                                              event.ControlDown(), true) > 0)
            model->setParagraphAnchor({startBlock->getDocument(), startBlock, startNumber});
        Refresh(false);
        return;
    }
    if (toggleCommentMarkerAt(point))
        return;
    if (Block* followUp = model->getFollowUpBlockOn({point.x, point.y})) {
        model->createMemoForAIComment(followUp);
        Refresh(false);
        return;
    }
    // The block is looked up at the release: a block rebuilt since the press is never used.
    if (model->clickQuoteAt({point.x, point.y}))
        return;
    if (event.ControlDown()) {
        model->setStartNewSelection(true);
    } else if (!event.ShiftDown()) {
        model->clearSelections();
        model->resetPlayRange();
    }
    wxPoint local;
    if (Block* block = blockUnder(point, local)) {
        const Timestamp timestamp = block->getTimestampOn({local.x, local.y});
        if (timestamp.getMillis() >= 0) {
            // The stamp's stored media time: the shown one is cut at zero under a negative
            // offset and would play from elsewhere.
            const long millis = timestamp.getMillis();
            if (const auto provider =
                    std::dynamic_pointer_cast<MediaProvider>(block->getDocument())) {
                model->getState().lastTimestamp = Timestamp(millis);
                model->setLastEditorMediaProvider(provider);
                notifyEditorAction(EditorAction::TIMESTAMP_CLICKED);
            } else {
                model->getState().lastTimestamp = Timestamp();
                model->setLastEditorMediaProvider(nullptr);
            }
        }
    }
    if (Block* block = blockUnder(point, local); block && block->isPlayButtonOn({local.x, local.y}))
        model->onBlockPlayButton(block);
    // A click on the underline lanes with no selection lists the codings and comments there
    // (and picks one at once when that is unambiguous); any other click closes the list.
    openCodeAssignmentPopupAt(point);
    Refresh(false);
    Update();
    showCaret(true);
}

void Editor::onDoubleClick(const wxMouseEvent& event) {
    Block* block = model->getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    const int caret = block->getCaretPos();
    if (document->isInvisiblePosition(caret))
        return;
    const Range word = document->getWordRange(caret);
    if (word.getStart() < 0 || word.getLength() <= 0)
        return;
    if (!event.ControlDown()) {
        model->clearSelections();
        model->resetPlayRange();
    }
    model->setCaretOnBlock(block, word.getStart(), true, false);
    model->preprocessSelection();
    Block* endBlock = Block::getBlockOnPos(word.getEnd(), document.get(), block);
    model->processSelection(endBlock ? endBlock : block, word.getEnd());
    model->selectCurrentSelection();
    if (const auto active = model->getActiveSelection())
        model->setCaretPositionAndScroll(active->getEnd(), document.get(), NEARER_END_SCROLL_FLAGS);
    Refresh(false);
}

void Editor::onTrippleClick(const wxMouseEvent& event) {
    const wxPoint point = withLineOffset(event.GetPosition());
    CorePoint origin;
    Block* block = model->getBlockOnPoint({point.x, point.y + model->getScrollPosition()}, &origin);
    if (!block || !block->getDocument())
        return;
    if (!event.ControlDown()) {
        model->clearSelections();
        model->resetPlayRange();
    }
    model->setCaretOnBlock(block, block->getStart(), true, false);
    model->preprocessSelection();
    model->processSelection(block, block->getEnd());
    model->selectCurrentSelection();
    if (const auto active = model->getActiveSelection())
        model->setCaretPositionAndScroll(active->getEnd(), block->getDocument().get(),
                                         TRIPLE_CLICK_SCROLL_FLAGS);
    Refresh(false);
}

// --- drags -------------------------------------------------------------------------------------

void Editor::onDragBegin(wxMouseEvent& event) {
    // A press on a delete icon drags nothing.
    if (pressOnDeleteIcon) {
        cancelDrag();
        return;
    }
    // Without the focus the watcher forgets the drag; the release still ends it here.
    if (!hasFocus)
        cancelDrag();
    showCaret(false);
    const wxPoint point = withLineOffset(event.GetPosition());
    Block* block = nullptr;
    CoreRect rect;
    // A press on a handle drags the handle; any other press selects text.
    if (!model->getPassageHandler()->grabAt({clickDownPoint.x, clickDownPoint.y}))
        model->getCaretForClick({point.x, point.y}, block, rect);
    if (block) {
        if (!event.ControlDown()) {
            model->clearSelections();
            model->resetPlayRange();
        }
        model->setStartNewSelection(true);
    }
    releaseCatcher = GlobalEventManager::catchEvents(this, wxEVT_LEFT_UP);
    dragRunning = true;
    lastDragCaret = -1;
    Refresh(false);
    if (!HasCapture())
        CaptureMouse();
}

void Editor::onDrag(wxMouseEvent& event) {
    onDragging(event.GetPosition());
}

void Editor::onDragging(const wxPoint& point) {
    if (clickDownPoint == wxPoint(-1, -1))
        return;
    if (model->getPassageHandler()->getSelection() != PassageHandles::HELD_NONE) {
        dragOffset = wxPoint(0, 0);
        dragHandle(point);
        return;
    }
    // A pointer in the underline band below a line selects in that line.
    dragOffset = wxPoint(0, model->getLineSpace() / 2);
    Block* block = nullptr;
    CoreRect rect;
    const int relative =
        model->getCaretForClick({point.x + dragOffset.x, point.y + dragOffset.y}, block, rect);
    if (!block)
        return;
    const int position = block->getStart() + relative;
    if (position == lastDragCaret)
        return;
    lastDragCaret = position;
    model->preprocessSelection();
    model->processSelection(block, position);
    Refresh(false);
}

void Editor::dragHandle(const wxPoint& point) {
    PassageHandles& handles = *model->getPassageHandler();
    const auto passage = handles.getPassage();
    if (!passage)
        return;
    const int y = handles.snapY(point.y, model->getLineSpace());
    Block* block = nullptr;
    CoreRect rect;
    const int relative = model->getCaretForClick({point.x, y}, block, rect);
    if (!block)
        return;
    const int position = block->getStart() + relative;
    if (position == lastDragCaret)
        return;
    lastDragCaret = position;
    if (!PassageHandles::isSubSelectionExtensibleTo(*passage, block))
        return;
    const int caret = handles.dragTo(position);
    if (caret >= 0)
        model->setCaretPositionAndScroll(caret, passage->getDocument().get(),
                                         HANDLE_DRAG_SCROLL_FLAGS);
    Refresh(false);
}

void Editor::onDragEnd(wxMouseEvent&) {
    finishDrag();
}

void Editor::finishDrag() {
    lastDragCaret = -1;
    const auto& handles = model->getPassageHandler();
    handles->selectNone();
    if (!model->hasSelections()) {
        PassageHandles::commitDrag(handles, model->getUsedProject());
    } else {
        model->correctCurrentSelection();
        if (!model->hasSelections())
            notifyEditorAction(EditorAction::SELECTIONS_CLEARED);
        else
            model->selectCurrentSelection();
    }
    releaseCatcher = ObserverRegistration();
    dragRunning = false;
    clickDownPoint = wxPoint(-1, -1);
    Refresh(false);
    Update();
    showCaret(true);
    if (HasCapture())
        ReleaseMouse();
}

bool Editor::handleEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_LEFT_UP && dragRunning) {
        // The release may come anywhere in the program: the drag ends here, and the watcher
        // reports no click for it. Ending the registration inside the dispatch is allowed.
        cancelDrag();
        finishDrag();
    }
    return true;
}

void Editor::onCaptureLost(wxMouseCaptureLostEvent&) {
    // Another window took the mouse: the release will never come, so the drag ends now.
    if (!dragRunning)
        return;
    cancelDrag();
    finishDrag();
}

// --- hover -------------------------------------------------------------------------------------

void Editor::onMouseMove(wxMouseEvent& event) {
    event.Skip();
    if (!IsEnabled())
        return;
    const wxPoint point = event.GetPosition();
    bool repaint = false;
    // The memo surface under the pointer emphasises its comment in the text.
    const auto surface = model->getMemoSurfaceAt({point.x, point.y});
    if (surface != hoveredMemoSurface.lock()) {
        hoveredMemoSurface = surface;
        repaint = true;
    }
    const PassageHandles& handles = *model->getPassageHandler();
    // A handle shows the arrow: it is dragged, not typed into.
    if (handles.isInStartRect({point.x, point.y}) || handles.isInEndRect({point.x, point.y})) {
        setPointerCursor(PointerCursor::ARROW);
        if (deleteIconHovered) {
            clearMemoDeleteHover();
            setHoverToolTip(wxString());
            repaint = true;
        }
        if (repaint)
            Refresh(false);
        return;
    }
    // A memo's delete icon: shown over the memo, the arrow and its tip over its square.
    const bool wasDeleteHovered = deleteIconHovered;
    repaint = updateMemoDeleteTargetAt(point) || repaint;
    if (deleteIconHovered) {
        setPointerCursor(PointerCursor::ARROW);
        if (!wasDeleteHovered)
            setHoverToolTip(uiText(std::dynamic_pointer_cast<AIImpuls>(hoveredDeleteTarget.lock())
                                       ? "DELETE_AI_IMPULS"
                                       : "DELETE_MEMO"));
        if (repaint)
            Refresh(false);
        return;
    }
    const bool onNumber = getParagraphNumberOn(point).has_value();
    repaint = repaint || onNumber != paragraphNumberHover;
    paragraphNumberHover = onNumber;
    if (onNumber) {
        setPointerCursor(PointerCursor::ARROW);
        setHoverToolTip(wxString());
        if (repaint)
            Refresh(false);
        return;
    }
    // A comment marker: the arrow, its comments emphasised, and what a click does as the tip.
    const CommentMarker marker = model->getVisibleComments().getCommentMarkerOn({point.x, point.y});
    const bool onMarker = !marker.isEmpty();
    repaint = repaint || onMarker != commentMarkerHover;
    commentMarkerHover = onMarker;
    std::vector<std::weak_ptr<Comment>> markerComments(marker.markerComments.begin(),
                                                       marker.markerComments.end());
    if (!sameOwners(markerComments, hoveredMarkerComments)) {
        hoveredMarkerComments = std::move(markerComments);
        repaint = true;
    }
    if (onMarker) {
        setPointerCursor(PointerCursor::ARROW);
        setHoverToolTip(uiText(model->areAllMemosVisible(marker.markerBlock, marker.markerComments)
                                   ? "COLLAPSE"
                                   : "EXPAND"));
        if (repaint)
            Refresh(false);
        return;
    }
    bool onTimestamp = false;
    std::pair<const Block*, int> hover{nullptr, 0};
    wxPoint local;
    if (Block* block = blockUnder(point, local)) {
        const CorePoint at{local.x, local.y};
        onTimestamp = block->getTimestampOn(at).getMillis() >= 0;
        // The paint draws a linked quote, a play button and a follow-up link under the
        // pointer highlighted.
        if (block->isQuoteOn(at))
            hover = {block, 1};
        else if (block->isPlayButtonOn(at))
            hover = {block, 2};
        else if (block->isFollowUpOn(at))
            hover = {block, 3};
    }
    repaint = repaint || hover != quoteHover;
    quoteHover = hover;
    // The paint draws the timestamp under the pointer highlighted.
    repaint = repaint || onTimestamp || onTimestamp != timestampHover;
    timestampHover = onTimestamp;
    // The underline lanes: the hand, and the passages there painted in their hover colours.
    auto passages = model->getHoveredUnderlinePassagesAt({point.x, point.y}, determineScale());
    if (passages.size() != hoveredPassages.size() ||
        !std::equal(passages.begin(), passages.end(), hoveredPassages.begin()))
        repaint = true;
    hoveredPassages = std::move(passages);
    setHoverToolTip(wxString());
    if (model->isImmediateQuoteClickTarget({point.x, point.y})) {
        // A clickable quote line or a play button.
        repaint = repaint || underlineHover;
        underlineHover = false;
        setPointerCursor(PointerCursor::HAND);
    } else if (!hoveredPassages.empty()) {
        underlineHover = true;
        setPointerCursor(PointerCursor::HAND);
    } else {
        repaint = repaint || underlineHover;
        underlineHover = false;
        const EditorModel::Margins& margins = model->getMargins();
        const bool inText = point.y > margins.top && point.y < GetClientSize().y - margins.bottom;
        setPointerCursor(inText ? PointerCursor::TEXT : PointerCursor::ARROW);
    }
    if (repaint)
        Refresh(false);
}

bool Editor::sameOwners(const std::vector<std::weak_ptr<Comment>>& a,
                        const std::vector<std::weak_ptr<Comment>>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return !x.owner_before(y) && !y.owner_before(x);
           });
}

void Editor::setPointerCursor(PointerCursor cursor) {
    if (cursor == pointerCursor)
        return;
    pointerCursor = cursor;
    textCursorShown = cursor == PointerCursor::TEXT;
    CursorManager& cursors = CursorManager::getInstance();
    switch (cursor) {
    case PointerCursor::TEXT:
        cursors.text(this, nullptr);
        break;
    case PointerCursor::HAND:
        cursors.hand(this, nullptr);
        break;
    case PointerCursor::ARROW:
    case PointerCursor::NONE:
        cursors.arrow(this, nullptr);
        break;
    }
}

void Editor::setHoverToolTip(const wxString& tip) {
    if (tip == hoverToolTip)
        return;
    hoverToolTip = tip;
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(tip);
}

void Editor::onLeave(wxMouseEvent& event) {
    event.Skip();
    const wxPoint screen = wxGetMousePosition();
    // Onto a child such as the scroll bar: the hover stays.
    if (GetScreenRect().Contains(screen))
        return;
    // The repaint drops the hover highlights under a pointer that left; the hover flags keep
    // their values until the next move.
    hoveredPassages.clear();
    hoveredMarkerComments.clear();
    hoveredMemoSurface.reset();
    clearMemoDeleteHover();
    setHoverToolTip(wxString());
    Refresh(false);
}
