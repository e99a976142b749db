/*
 * Keeps a scrolled window and a separately painted bar in step. A bar event goes through
 * onBarScroll and scroll to the toolkit's Scroll, which ends in the DoScroll override; that moves
 * the picker and signals observers, and a scroll on focus takes the same way. The toolkit counts
 * in scroll units and the bar in pixels, so scroll and setCustomPickerPos convert with the
 * vertical pixels per unit. Layout compares the shown descendants and the sizes with stored ones,
 * and handleEvent tells it of presses seen through the global motion catch.
 */
#include "gui/ScrollPanelWindow.h"

#include "gui/GuiUtils.h"

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/window.h>

#include <cmath>

ScrollPanelWindow::ScrollPanelWindow(wxWindow* parent, ScrollBar* bar, wxWindowID id,
                                     const wxPoint& position, const wxSize& size, long style,
                                     const wxString& name)
    : wxScrolledWindow(parent, id, position, size, style, name), bar(bar) {
    // The bar may be null: each use of it is guarded, and the window then scrolls without a
    // picker.
    if (bar)
        bar->Bind(wxEVT_SCROLLBAR, &ScrollPanelWindow::onBarScroll, this, bar->GetId());
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    SetDoubleBuffered(true);
    setAlternativeLayout(true);
}

ScrollPanelWindow::~ScrollPanelWindow() {
    descendants.clear();
    motionCatch.reset();
}

void ScrollPanelWindow::onBarScroll(wxCommandEvent& event) {
    scroll(event.GetInt());
}

wxSize ScrollPanelWindow::getScrollViewSize() {
    return GetClientSize();
}

wxSize ScrollPanelWindow::getScrollSize() {
    const wxSize size = GetVirtualSize();
    // Rounded to whole milliseconds: a height of 2000 gives 2.5 and so 3, one of 399 gives 0.
    if (bar)
        bar->setMillisToWait(std::lround(size.y / 800.0));
    return size;
}

void ScrollPanelWindow::setCustomPickerPos(int units) const {
    int perUnitX = 0, perUnitY = 0;
    GetScrollPixelsPerUnit(&perUnitX, &perUnitY);
    if (bar)
        bar->setCurScrollPos(units * perUnitY);
}

void ScrollPanelWindow::DoScroll(int x, int y) {
    setCustomPickerPos(y);
    wxScrolledWindow::DoScroll(x, y);
    // Sent last, so that an observer asking for the view start gets the new one.
    notifyScrollPanelWindowAction(ScrollPanelWindowAction::SCROLLED);
}

void ScrollPanelWindow::SetScrollPos(int orient, int pos, bool refresh) {
    wxScrolledWindow::SetScrollPos(orient, pos, refresh);
    if (orient == wxVERTICAL)
        setCustomPickerPos(pos);
}

void ScrollPanelWindow::SetScrollbars(int pixelsPerUnitX, int pixelsPerUnitY, int noUnitsX,
                                      int noUnitsY, int xPos, int yPos, bool noRefresh) {
    wxScrolledWindow::SetScrollbars(pixelsPerUnitX, pixelsPerUnitY, noUnitsX, noUnitsY, xPos, yPos,
                                    noRefresh);
    // Read back instead of using yPos, which the toolkit may have limited to the scrollable range.
    setCustomPickerPos(GetViewStart().y);
}

void ScrollPanelWindow::AdjustScrollbars() {
    wxScrolledWindow::AdjustScrollbars();
    if (bar)
        bar->autoShowHide();
    setCustomPickerPos(GetViewStart().y);
}

void ScrollPanelWindow::scroll(int position) {
    int perUnitX = 0, perUnitY = 0;
    GetScrollPixelsPerUnit(&perUnitX, &perUnitY);
    // Without a vertical scroll rate the division below would be by zero.
    if (perUnitY <= 0)
        return;
    // The remainder is dropped: position 57 at 10 pixels per unit gives unit 5, and DoScroll then
    // puts the picker at 50.
    const int units = position / perUnitY;
    if (mswFixActive)
        ScrollLayout();
    Scroll(0, units);
    Refresh();
}

bool ScrollPanelWindow::IsScrollbarShown(int orient) const {
    if (!bar)
        return false;
    if (orient == wxHORIZONTAL)
        return !bar->isVertical() && bar->isVisible();
    if (orient == wxVERTICAL)
        return bar->isVertical() && bar->isVisible();
    return false;
}

bool ScrollPanelWindow::ShouldScrollToChildOnFocus(wxWindow* child) {
    if (!child || GuiUtils::getNearestWindow<DropDownMarker>(child))
        return false;
    if (child != wxWindow::FindFocus() && dynamic_cast<wxPanel*>(child) &&
        child->GetParent() == this)
        return false;
    const wxRect view(GetClientAreaOrigin(), GetClientSize());
    // A parent that fits is brought into view as a whole, with what surrounds the child. In a view
    // of 300 x 400, a parent of 280 x 60 is taken, while for one of 280 x 900 the child itself
    // stays the target.
    wxWindow* shown = child;
    if (wxWindow* parent = child->GetParent(); parent && parent != this) {
        const wxSize parentSize = parent->GetSize();
        if (parentSize.x <= view.width && parentSize.y <= view.height)
            shown = shown->GetParent();
    }
    // Relative to the visible area, so a negative coordinate means that the child starts above or
    // left of it.
    const wxRect rect(ScreenToClient(shown->GetScreenPosition()), shown->GetSize());
    if (view.Contains(rect) || rect.width > view.width || rect.height > view.height)
        return false;
    int perUnitX = 0, perUnitY = 0;
    GetScrollPixelsPerUnit(&perUnitX, &perUnitY);
    int startX = 0, startY = 0;
    GetViewStart(&startX, &startY);
    // One axis: to the child's start when it lies before the view, else just far enough that
    // its end comes into view (rounded up to whole units).
    const auto axis = [](int perUnit, int start, int pos, int length, int viewLength) {
        if (perUnit <= 0)
            return start;
        // With 10 pixels per unit, start 5 and a view of 100: a child at 95 of length 20 gives
        // delta 24 and start 7, which moves it to 75. A child at -13 gives 37 / 10 = 3, which
        // moves it to 7.
        int delta = 0;
        if (pos < 0)
            delta = pos;
        else if (viewLength < pos + length - 1)
            delta = perUnit + pos + length - viewLength - 1;
        return (delta + perUnit * start) / perUnit;
    };
    Scroll(axis(perUnitX, startX, rect.x, rect.width, view.width),
           axis(perUnitY, startY, rect.y, rect.height, view.height));
    return false;
}

// Walks with an explicit stack instead of recursion. For children A (with A1 and A2) and B the
// result is A, A1, A2, B. Layout compares whole lists, so a changed order counts as a change too.
std::vector<const wxWindow*> ScrollPanelWindow::getDescendantAddresses(const wxWindow* window) {
    std::vector<const wxWindow*> out;
    if (!window)
        return out;
    std::vector<const wxWindow*> pending;
    const auto pushChildren = [&pending](const wxWindow* parent) {
        const wxWindowList& children = parent->GetChildren();
        // Reversed onto the stack, so that the first child comes off first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->IsShown())
                pending.push_back(*it);
    };
    pushChildren(window);
    while (!pending.empty()) {
        const wxWindow* next = pending.back();
        pending.pop_back();
        out.push_back(next);
        pushChildren(next);
    }
    return out;
}

void ScrollPanelWindow::runScrollLayout() {
    // Counts only layouts requested through Layout; the one that scroll runs for mswFixActive is
    // not included.
    ++layoutCount;
    ScrollLayout();
}

bool ScrollPanelWindow::Layout() {
    if (!alternativeLayout) {
        runScrollLayout();
        return true;
    }
    // Cleared before the layout runs, so a force set meanwhile holds for the next call. The stored
    // children and sizes stay as they were, and the next unforced call still sees what changed.
    if (forceNextLayout) {
        forceNextLayout = false;
        runScrollLayout();
        return true;
    }
    // Stores the children but not the sizes, which stay at -1; the next filtered call therefore
    // finds a changed width and runs as well.
    if (firstLayoutPending) {
        descendants = getDescendantAddresses(this);
        firstLayoutPending = false;
        runScrollLayout();
        return true;
    }
    bool changed = pressedInside;
    std::vector<const wxWindow*> now = getDescendantAddresses(this);
    if (now != descendants) {
        descendants = std::move(now);
        changed = true;
    }
    const wxSize client = GetClientSize();
    const wxSize virtualSize = GetVirtualSize();
    const bool widthChanged = client.x != lastClientSize.x;
    // A new width forces one more layout: going from 500 to 480 runs this call and the next, even
    // if nothing else changes.
    forceNextLayout = widthChanged;
    changed = changed || virtualSize.y != lastVirtualSize.y || widthChanged;
    lastClientSize = client;
    lastVirtualSize = virtualSize;
    // A press counts for this call and the following one, then is used up.
    if (pressedInside) {
        forceNextLayout = true;
        pressedInside = false;
    }
    if (!changed)
        return true;
    runScrollLayout();
    Refresh();
    Update();
    return true;
}

bool ScrollPanelWindow::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_MOTION)
        return true;
    const auto& mouse = static_cast<const wxMouseEvent&>(event);
    if (!mouse.ButtonIsDown(wxMOUSE_BTN_ANY))
        return true;
    const auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!source)
        return true;
    // The mouse position is relative to the window that got the event, which need not be this one,
    // so the test is made in screen coordinates.
    const wxPoint screen = source->ClientToScreen(mouse.GetPosition());
    if (GetScreenRect().Contains(screen))
        pressedInside = true;
    return true;
}

// The motion catch is held only while the filter is on, as nothing but the filtered part of Layout
// reads pressedInside.
void ScrollPanelWindow::setAlternativeLayout(bool value) {
    alternativeLayout = value;
    if (value)
        motionCatch = GlobalEventManager::catchEvents(this, wxEVT_MOTION);
    else
        motionCatch.reset();
}
