// The input side of the canvas: hovering, tool tips, cursors, presses, releases, counted
// clicks, the start of drags and the conversions between coordinate systems.
#include "pgf/KaCanvas.h"

#include "pgf/CanvasDragSource.h"
#include "pgf/Geometry.h"
#include "pgf/Painted.h"

#include <wx/event.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>

namespace {

bool contains(const std::vector<PaintedScope>& scopes, const PaintedScope& scope) {
    return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
}

} // namespace

void KaCanvas::connectComponents() {
    Bind(wxEVT_TIMER, &KaCanvas::onClickTimer, this, CLICK_TIMER_ID);
    Bind(wxEVT_LEFT_DOWN, &KaCanvas::onLeftButtonDown, this);
    // The toolkit turns a press soon after the last one at the same place into a double click
    // and sends no plain press for it. It is a press all the same: the canvas counts its click
    // series itself, at the releases.
    Bind(wxEVT_LEFT_DCLICK, &KaCanvas::onLeftButtonDown, this);
    Bind(wxEVT_LEFT_UP, &KaCanvas::onLeftButtonUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &KaCanvas::onLeaveCanvas, this);
    Bind(wxEVT_ENTER_WINDOW, &KaCanvas::onEnterCanvas, this);
    Bind(wxEVT_MOTION, static_cast<void (KaCanvas::*)(wxMouseEvent&)>(&KaCanvas::onMove), this);
}

wxPoint KaCanvas::screenToVirtualPos(const wxPoint& point) const {
    return ScreenToClient(point) + scrollPos;
}

wxPoint KaCanvas::virtualToScreenPos(const wxPoint& point) const {
    return ClientToScreen(point - scrollPos);
}

wxPoint KaCanvas::virtualToRelPos(const wxPoint& point, const PaintedScope& scope) {
    return point - scope.getRect().GetPosition();
}

void KaCanvas::findScopes(const wxPoint& point, const PaintedPanel& panel,
                          std::vector<PaintedScope>& out,
                          bool (*order)(const PaintedScope&, const PaintedScope&),
                          bool onlyEnabled) {
    std::vector<PaintedScope> found;
    panel.findAtPos(point, found);
    if (!found.empty())
        std::sort(found.begin(), found.end(), order);
    if (onlyEnabled)
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](const PaintedScope& scope) { return !scope.isEnabled(); }),
                    found.end());
    out.insert(out.end(), found.begin(), found.end());
}

void KaCanvas::findScopesByHoverOrder(const wxPoint& point, std::vector<PaintedScope>& out) {
    findScopes(point, overlayPanel, out, &PaintedScope::compareByHoverOrder, true);
    findScopes(point, scenePanel, out, &PaintedScope::compareByHoverOrder, true);
}

void KaCanvas::findScopesByClickOrder(const wxPoint& point, std::vector<PaintedScope>& out) {
    std::vector<PaintedScope> found;
    findScopes(point, overlayPanel, found, &PaintedScope::compareByClickOrder, true);
    findScopes(point, scenePanel, found, &PaintedScope::compareByClickOrder, true);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const PaintedScope& scope) {
                                   const Painted* painted = scope.getReference().getPainted();
                                   return !painted || !painted->isVisible();
                               }),
                found.end());
    out.insert(out.end(), found.begin(), found.end());
}

bool KaCanvas::handleMove(const wxPoint& clientPoint) {
    const wxPoint v = clientToVirtualPos(clientPoint);
    std::vector<PaintedScope> found;
    findScopesByHoverOrder(v, found);

    std::vector<PaintedScope> left;
    for (const PaintedScope& scope : hoveredScopes)
        if (found.empty() || !scope.getRect().Contains(v))
            left.push_back(scope);
    std::vector<PaintedScope> entered;
    for (const PaintedScope& scope : found)
        if (!contains(hoveredScopes, scope))
            entered.push_back(scope);

    for (const PaintedScope& scope : hoverMarkedScopes)
        if (Painted* painted = scope.getReference().getPainted())
            painted->unsetHoveredScope();

    CursorManager& cursors = CursorManager::getInstance();
    if (found.empty()) {
        cursors.reset(nullptr);
    } else {
        hoverMarkedScopes = found;
        for (const PaintedScope& scope : hoverMarkedScopes)
            if (Painted* painted = scope.getReference().getPainted())
                painted->setHovered(scope.getId());
        const PaintedScope& top = found.front();
        if (Painted* painted = top.getReference().getPainted()) {
            const std::optional<wxCursor> cursor =
                painted->provideCursor(top.getId(), virtualToRelPos(v, top));
            cursors.setCursor(cursor ? *cursor : wxNullCursor, this, nullptr);
        } else {
            cursors.reset(nullptr);
        }
    }

    updateToolTip(v);

    const bool changed = !found.empty() || !left.empty();
    hoveredScopes = found;
    enteredScopes = std::move(entered);
    leftScopes = std::move(left);
    // The hooks get the member lists: a drag started by onMove may rebuild the scene, which
    // empties them, and then nothing is left or entered any more. Its drop may also destroy
    // the canvas.
    const wxWeakRef<KaCanvas> alive(this);
    onMove(clientPoint, found);
    if (!alive)
        return changed;
    onLeave(std::vector<PaintedScope>(leftScopes));
    onEnter(std::vector<PaintedScope>(enteredScopes));
    return changed;
}

void KaCanvas::updateToolTip(const wxPoint& virtualPoint) {
    std::vector<PaintedScope> scopes;
    findScopes(virtualPoint, overlayPanel, scopes, &PaintedScope::compareByClickOrder, false);
    findScopes(virtualPoint, scenePanel, scopes, &PaintedScope::compareByClickOrder, false);
    if (scopes.empty()) {
        UnsetToolTip();
        return;
    }
    for (const PaintedScope& scope : scopes) {
        Painted* painted = scope.getReference().getPainted();
        if (!painted || !painted->isDisplayed() || !painted->isVisible())
            continue;
        const std::optional<wxString> text =
            painted->provideToolTip(scope.getId(), virtualToRelPos(virtualPoint, scope));
        if (!text || text->empty())
            UnsetToolTip();
        else if (*text != GetToolTipText())
            SetToolTip(*text);
        return;
    }
}

void KaCanvas::onMove(wxMouseEvent& event) {
    if (!dragArmed && event.GetEventType() == wxEVT_MOTION &&
        (event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() || event.Aux1IsDown() ||
         event.Aux2IsDown()))
        dragArmed = true;
    pointer = event.GetPosition();
    pointerOverChild = false;
    const wxWeakRef<KaCanvas> alive(this);
    const bool changed = handleMove(event.GetPosition());
    // A drop that destroyed the canvas ends the event here: skipped, the toolkit would go on
    // with the handlers of the destroyed window.
    if (!alive)
        return;
    event.Skip();
    if (changed)
        refresh();
    notifyKaCanvasAction(KaCanvasAction::MOUSE_MOVED_ON_CANVAS);
}

void KaCanvas::onEnterCanvas(wxMouseEvent& event) {
    pointer = event.GetPosition();
    pointerOverChild = false;
    event.Skip();
}

void KaCanvas::onLeaveCanvas(wxMouseEvent&) {
    pointer.reset();
    // Onto a hosted window the pointer moves on unseen.
    pointerOverChild = GetScreenRect().Contains(wxGetMousePosition());
    leftScopes = hoveredScopes;
    for (const PaintedScope& scope : leftScopes)
        if (Painted* painted = scope.getReference().getPainted())
            painted->unsetHoveredScope();
    hoveredScopes.clear();
    if (!leftScopes.empty()) {
        onLeave(leftScopes);
        refresh();
    }
    notifyKaCanvasAction(KaCanvasAction::MOUSE_LEFT_CANVAS);
}

void KaCanvas::handleMoveAndRefreshAfterScroll() {
    // A window that is not on screen has nothing under the mouse. The pointer is the one of the
    // last motion: asking the display for it costs round trips on every scroll update (a recount
    // in the code tree is one), and over another window nothing here can be hovered. Over a
    // hosted window the canvas hears of no motion, so there the display is asked.
    std::optional<wxPoint> at = pointer;
    if (pointerOverChild && IsShownOnScreen()) {
        const wxPoint mouse = wxGetMousePosition();
        if (GetScreenRect().Contains(mouse))
            at = ScreenToClient(mouse);
    }
    if (at && IsShownOnScreen() && wxRect(GetClientSize()).Contains(*at)) {
        const wxWeakRef<KaCanvas> alive(this);
        handleMove(*at);
        if (!alive)
            return;
    }
    syncHostedWindows();
    refresh();
}

void KaCanvas::pushMouseMotionEvent() {
    if (!IsShownOnScreen())
        return;
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    if (!wxRect(GetClientAreaOrigin(), GetClientSize()).Contains(mouse))
        return;
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(mouse);
    motion.SetEventObject(this);
    motion.SetId(GetId());
    GetEventHandler()->AddPendingEvent(motion);
}

void KaCanvas::setHover(const wxPoint& point, ScopeId id, int zIndex) {
    hoveredScopes.clear();
    scenePanel.findAtPos(point, hoveredScopes);
    bool marked = false;
    for (const PaintedScope& scope : hoveredScopes) {
        Painted* painted = scope.getReference().getPainted();
        if (painted && scope.getId() == id && painted->getStyles()->getZIndex() == zIndex) {
            painted->setHovered(id);
            marked = true;
        }
    }
    if (marked)
        refresh();
}

void KaCanvas::unsetHover() {
    for (const PaintedScope& scope : hoveredScopes)
        if (Painted* painted = scope.getReference().getPainted())
            painted->unsetHoveredScope();
    if (!hoveredScopes.empty())
        refresh();
}

void KaCanvas::onLeftButtonDown(wxMouseEvent& event) {
    resetDragging();
    leftDownPos = event.GetPosition();
    leftClickScope = PaintedScope();
    std::vector<PaintedScope> found;
    findScopesByClickOrder(clientToVirtualPos(event.GetPosition()), found);
    if (found.empty()) {
        leftDownScope = PaintedScope();
        event.Skip();
        return;
    }
    leftDownScope = found.front();
    notifyLeftDown(leftDownScope);
}

void KaCanvas::onLeftButtonUp(wxMouseEvent& event) {
    if (clickCounter == 0)
        lastClickCount = 0;
    leftUpScope = PaintedScope();
    leftClickScope = PaintedScope();
    if (dragStarted) {
        resetDragging();
        return;
    }

    std::vector<PaintedScope> found;
    findScopesByClickOrder(clientToVirtualPos(event.GetPosition()), found);
    if (!found.empty()) {
        leftUpScope = found.front();
        if (leftDownScope.getReference().hasPainted() && leftDownScope == leftUpScope)
            leftClickScope = leftUpScope;
    }

    // A slot of the release or of the click may destroy the canvas (its panel is rebuilt).
    const wxWeakRef<KaCanvas> alive(this);
    if (leftUpScope.isEmpty()) {
        cancelClick();
        event.Skip();
    } else {
        notifyLeftUp(leftUpScope);
        if (!alive)
            return;
        if (!leftClickScope.isEmpty() && maxClickCount >= 1) {
            if (event.ControlDown() || maxClickCount == 1 ||
                oneClickScopes.count(leftClickScope.getId()) > 0) {
                clickCounter = 1;
                pendingClickScope = leftClickScope;
                evaluateClickCountAndNotify();
            } else if (clickCounter == 0) {
                clickCounter = 1;
                pendingClickScope = leftClickScope;
                clickTimer.StartOnce(clickInterval);
            } else if (pendingClickScope == leftClickScope) {
                ++clickCounter;
                if (clickCounter < maxClickCount)
                    clickTimer.StartOnce(clickInterval);
                else if (clickCounter == maxClickCount)
                    evaluateClickCountAndNotify();
                else
                    cancelClick();
            } else {
                cancelClick();
            }
        }
    }
    if (!alive)
        return;
    if (dragArmed)
        dragArmed = false;
}

void KaCanvas::evaluateClickCountAndNotify() {
    if (!leftClickScope.isEmpty() && clickCounter > 0) {
        lastClickCount = clickCounter;
        clickCounter = 0;
        pendingClickScope = PaintedScope();
        notifyLeftClick(leftClickScope);
        return;
    }
    clickCounter = 0;
    pendingClickScope = PaintedScope();
}

void KaCanvas::onClickTimer(wxTimerEvent&) {
    evaluateClickCountAndNotify();
}

void KaCanvas::cancelClick() {
    clickCounter = 0;
    pendingClickScope = PaintedScope();
    clickTimer.Stop();
}

void KaCanvas::resetDragging() {
    dragArmed = false;
    dragStarted = false;
    leftDownPos = wxDefaultPosition;
}

void KaCanvas::onMove(const wxPoint& clientPoint, const std::vector<PaintedScope>&) {
    Painted* pressed = leftDownScope.getReference().getPainted();
    const bool due = !leftDownScope.isEmpty() && dragArmed && !dragStarted &&
                     geometry::calcDistance(clientPoint, leftDownPos) >= DRAG_THRESHOLD &&
                     clickCounter == 0 && pressed != nullptr;
    if (due) {
        const ScopeDragHandleType handle = pressed->getDragHandleType(leftDownScope.getId());
        if (handle != ScopeDragHandleType::NO_HANDLE) {
            if (dropSourceFactory) {
                dropSourceFactory->setDragHandle(PaintedScope(pressed, wxRect(0, 0, 1, 1), -1));
                dragStarted = true;
                pressed->unsetHoveredScope();
                Refresh();
                Update();
                // While the drag runs, a slot may rebuild the scene: the pressed element then
                // waits in the garbage, undeleted, until the drag has ended. A slot may also
                // destroy the canvas with its elements: then nothing of it is touched after
                // the loop.
                pressed->setActiveDragElement(true);
                const wxWeakRef<KaCanvas> alive(this);
                dropSourceFactory->runDrag(this, handle);
                if (!alive)
                    return;
                pressed->setActiveDragElement(false);
                // The factory may have been replaced by a slot during the drag.
                if (dropSourceFactory)
                    dropSourceFactory->setDragHandle(PaintedScope());
                // What the drag kept from an earlier disposal may go now.
                if (!garbage.empty())
                    scheduleGarbageClear();
            }
            resetDragging();
            return;
        }
    }
    notifyKaCanvasAction(KaCanvasAction::MOTION_ON_PAINTED);
}

void KaCanvas::onEnter(const std::vector<PaintedScope>& scopes) {
    if (!scopes.empty())
        notifyKaCanvasAction(KaCanvasAction::PAINTED_ENTERED);
}

void KaCanvas::onLeave(const std::vector<PaintedScope>& scopes) {
    if (!scopes.empty())
        notifyKaCanvasAction(KaCanvasAction::PAINTED_LEFT);
}

void KaCanvas::notifyLeftDown(const PaintedScope&) {
    notifyKaCanvasAction(KaCanvasAction::LEFT_DOWN);
}

void KaCanvas::notifyLeftUp(const PaintedScope&) {
    notifyKaCanvasAction(KaCanvasAction::LEFT_UP);
}

void KaCanvas::notifyLeftClick(const PaintedScope&) {
    notifyKaCanvasAction(KaCanvasAction::LEFT_CLICK);
}
