/*
 * Turns the raw mouse events of one window into counted clicks and drags for its observer. A press
 * opens a series and stores its point, and each counted release raises the count. endClick reports
 * the series when the timer fires, when the limit set by ignoreFurtherClicks is reached or when a
 * drag begins. The dragging flag is shared by all watchers, while ownsDrag marks the one that set
 * it. The observer owns its watcher, and once that is removed its calls do nothing or return false
 * or (0, 0).
 */
#include "gui/ExtendedMouseEvents.h"

#include "gui/GuiUtils.h"

#include <wx/utils.h>
#include <wx/window.h>

bool ExtendedMouseEvents::dragging = false;

// --- observer ----------------------------------------------------------------------------------

ExtendedMouseEventObserver::ExtendedMouseEventObserver(wxWindow* window)
    : events(std::make_unique<ExtendedMouseEvents>(window, this)) {}

// A window class that derives from this has to name its window base first: bases are destroyed in
// reverse order, and the watcher still unbinds from the window here.
ExtendedMouseEventObserver::~ExtendedMouseEventObserver() {
    removeExtendedMouseEvents();
}

void ExtendedMouseEventObserver::removeExtendedMouseEvents() {
    events.reset();
}

bool ExtendedMouseEventObserver::isClicked() const {
    return events && events->isClicked();
}

bool ExtendedMouseEventObserver::isDragging() const {
    return events && ExtendedMouseEvents::isDragging();
}

wxPoint ExtendedMouseEventObserver::getInitPos() const {
    return events ? events->getInitPos() : wxPoint(0, 0);
}

void ExtendedMouseEventObserver::cancelDrag() {
    if (events)
        events->cancelDrag();
}

void ExtendedMouseEventObserver::ignoreFurtherClicks() {
    if (events)
        events->ignoreFurtherClicks();
}

void ExtendedMouseEventObserver::endClick() {
    if (events)
        events->endClick();
}

// --- events ------------------------------------------------------------------------------------

ExtendedMouseEvents::ExtendedMouseEvents(wxWindow* window, ExtendedMouseEventObserver* observer)
    : window(window), observer(observer), clickTimer(this, CLICK_TIMER_ID) {
    window->Bind(wxEVT_LEFT_DOWN, &ExtendedMouseEvents::onClickDown, this);
    // The toolkit turns a press soon after the last one into a double click and sends no plain
    // press for it: it is a press all the same, also when the series before it is over.
    window->Bind(wxEVT_LEFT_DCLICK, &ExtendedMouseEvents::onClickDown, this);
    window->Bind(wxEVT_LEFT_UP, &ExtendedMouseEvents::onClickUp, this);
    window->Bind(wxEVT_MOTION, &ExtendedMouseEvents::onMove, this);
    window->Bind(wxEVT_LEAVE_WINDOW, &ExtendedMouseEvents::onLeave, this);
    Bind(wxEVT_TIMER, &ExtendedMouseEvents::onEventTimer, this, CLICK_TIMER_ID);
    dragging = false;
}

ExtendedMouseEvents::~ExtendedMouseEvents() {
    clickTimer.Stop();
    Unbind(wxEVT_TIMER, &ExtendedMouseEvents::onEventTimer, this, CLICK_TIMER_ID);
    // The window can outlive the watcher after removeExtendedMouseEvents, so each binding of the
    // constructor needs its match here, or the window would call a destroyed handler.
    window->Unbind(wxEVT_LEFT_DOWN, &ExtendedMouseEvents::onClickDown, this);
    window->Unbind(wxEVT_LEFT_DCLICK, &ExtendedMouseEvents::onClickDown, this);
    window->Unbind(wxEVT_LEFT_UP, &ExtendedMouseEvents::onClickUp, this);
    window->Unbind(wxEVT_MOTION, &ExtendedMouseEvents::onMove, this);
    window->Unbind(wxEVT_LEAVE_WINDOW, &ExtendedMouseEvents::onLeave, this);
    // A window closed during its drag must not leave every other one swallowing presses.
    if (ownsDrag)
        dragging = false;
}

void ExtendedMouseEvents::cancelDrag() {
    dragging = false;
    ownsDrag = false;
}

void ExtendedMouseEvents::endClick() {
    clickTimer.Stop();
    // A drag out of the first press arrives with count 0 and reports no click. Press, release,
    // press and drag within the interval reports one click before the drag begins.
    if (clicked && observer && clickCount > 0)
        observer->onClick(clickCount, firstRelease);
    // Cleared after the hook, so isClicked still returns true inside onClick.
    clicked = false;
    clickCount = 0;
    // Reset here rather than at the next press, so that the window's own press handler may ask
    // for it whether it runs before or after this watcher's.
    clickLimit = -1;
}

void ExtendedMouseEvents::onEventTimer(wxTimerEvent&) {
    endClick();
}

void ExtendedMouseEvents::onClickDown(wxMouseEvent& event) {
    if (dragging)
        return;
    event.Skip();
    clicked = true;
    dragging = false;
    ownsDrag = false;
    pressPosition = event.GetPosition();
}

void ExtendedMouseEvents::onClickUp(wxMouseEvent& event) {
    event.Skip();
    if (dragging) {
        // The flags are cleared before the hooks, so isDragging is already false inside onDragEnd.
        // This release does not count as a click.
        cancelDrag();
        observer->notifyExtendedMouseAction(ExtendedMouseAction::END_DRAG);
        observer->onDragEnd(event);
        return;
    }
    if (!clicked)
        return;
    // Later releases leave the copy alone, so a double click is reported with the position of its
    // first release.
    if (clickCount == 0)
        firstRelease = event;
    ++clickCount;
    // The count is at least 1 here, so the limit -1 never matches. After two releases
    // ignoreFurtherClicks sets the limit to 3, and the third release reports at once. Otherwise
    // the timer starts over: releases at 0 and 200 ms are reported as 2 at about 500 ms.
    if (clickCount == clickLimit)
        endClick();
    else
        clickTimer.StartOnce(CLICK_INTERVAL_MS);
}

void ExtendedMouseEvents::beginDragging() {
    dragging = true;
    ownsDrag = true;
}

void ExtendedMouseEvents::onMove(wxMouseEvent& event) {
    event.Skip();
    const bool buttonDown = event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() ||
                            event.Aux1IsDown() || event.Aux2IsDown();
    if (!buttonDown) {
        observer->onMouseMove(event);
        return;
    }
    if (dragging) {
        observer->onDrag(event);
        observer->notifyExtendedMouseAction(ExtendedMouseAction::ON_DRAG);
        return;
    }
    // The distance has to exceed the threshold: at exactly 10 the press can still become a click,
    // at 11 it is a drag.
    if (clicked && GuiUtils::getDistance(pressPosition, event.GetPosition()) > DRAG_THRESHOLD) {
        // Set before endClick, so an onClick reported from there already sees isDragging as true.
        // endClick then closes the series, which keeps the coming release from being counted as a
        // click.
        beginDragging();
        endClick();
        observer->onDragBegin(event);
        observer->notifyExtendedMouseAction(ExtendedMouseAction::BEGIN_DRAG);
    }
}

void ExtendedMouseEvents::onLeave(wxMouseEvent& event) {
    event.Skip();
    // The toolkit also sends a leave event when the pointer enters a child window; the pointer is
    // then still inside the rectangle and nothing has been left.
    if (window->GetScreenRect().Contains(wxGetMousePosition()))
        return;
    if (clicked && !dragging && event.LeftIsDown()) {
        endClick();
        observer->onDragBegin(event);
        observer->notifyExtendedMouseAction(ExtendedMouseAction::BEGIN_DRAG);
    }
}
