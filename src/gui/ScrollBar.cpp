/*
 * Turns presses, picker drags, wheel turns and timer ticks into content positions that pass
 * through setScrollPosition, which clamps them and emits wxEVT_SCROLLBAR for the area to act on.
 * View and content length are read from the scroll object on demand; onSize derives the track, and
 * pickerGeometry places the picker on it. Mouse input arrives both through the bar's own handlers
 * and through the global catchers in handleEvent, so the two share the drag state. A static list
 * of weakly held windows decides which bar owns a wheel turn or press.
 */
#include "gui/ScrollBar.h"

#include "gui/CachedBrushList.h"
#include "gui/GuiUtils.h"
#include "gui/StyleSets.h"

#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

const wxColour ScrollBar::SCROLLBAR_PICKER_CLR(245, 245, 247);
const wxColour ScrollBar::SCROLLBAR_PICKER_ALTERNATIVE_IF_WHITE_BG_CLR(237, 237, 237);

ScrollBar::ScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<ScrollBarStyles>(Theme::NO_THEME)),
      wxDrawingSupport(this), hideTimer(this, HIDE_TIMER_ID),
      autoScrollTimer(this, AUTO_SCROLL_TIMER_ID) {
    initCursorAwareness(this);
    // The size members are pointers without an initial value. They are filled before the handlers
    // are bound because onSize, updateSizes and autoScrollTick dereference them unchecked.
    paddingTop = addScalableSize(BaseSize<int>(0));
    paddingBottom = addScalableSize(BaseSize<int>(0));
    paddingLeft = addScalableSize(BaseSize<int>(0));
    paddingRight = addScalableSize(BaseSize<int>(0));
    autoScrollSideTolerance = addScalableSize(BaseSize<int>(50));
    autoScrollMaxDistanceTop = addScalableSize(BaseSize<int>(10000));
    autoScrollMaxDistanceBottom = addScalableSize(BaseSize<int>(10000));
    barWidth = addScalableSize(BaseSize<int>(SCROLLBAR_DEFAULT_WIDTH));
    pickerWidth = addScalableSize(BaseSize<int>(SCROLLBAR_DEFAULT_PICKER_WIDTH).xsmall(6));

    // Swallows the erase, since draw fills the whole client area itself; erasing first would only
    // add flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // wxWidgets asserts when a window that captured the mouse leaves this event unhandled. A drag
    // cut short this way ends in onGlobalMotion, at the first motion without the left button.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_SIZE, &ScrollBar::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &ScrollBar::onClickStart, this);
    Bind(wxEVT_LEFT_UP, &ScrollBar::onClick, this);
    Bind(wxEVT_MOTION, &ScrollBar::onMove, this);
    // Both timers share one handler, which tells them apart by id.
    Bind(wxEVT_TIMER, &ScrollBar::onTimer, this, AUTO_SCROLL_TIMER_ID);
    Bind(wxEVT_TIMER, &ScrollBar::onTimer, this, HIDE_TIMER_ID);
    Bind(wxEVT_IDLE, &ScrollBar::onIdle, this);

    updatePPI();
    wheelOnIdle = true;
}

ScrollBar::~ScrollBar() {
    GlobalEventManager::deregisterCatcher(this, wxEVT_MOTION);
    GlobalEventManager::deregisterCatcher(this, wxEVT_LEFT_DOWN);
    // The pointer is only tested here, not dereferenced, as the area may be gone already. In that
    // case the weak reference yields null and the call just purges dead entries.
    if (scrollObject)
        removeElement(vertical, scrollObjectWindow.get());
    // A bar registered as element whose owner forgot to take it out leaves no entry behind.
    removeElement(true, this);
    removeElement(false, this);
    autoScrollTimer.Stop();
    hideTimer.Stop();
    // A window must not be destroyed while it holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

// ---- binding and position ----

wxWindow* ScrollBar::scrollWindow() const {
    return scrollObjectWindow.get();
}

Scrollable* ScrollBar::liveScrollObject() const {
    // An area that is a window and already destroyed counts as none.
    if (scrollObject && scrollObjectIsWindow && !scrollObjectWindow)
        return nullptr;
    // An area that is not a window cannot be tracked: it has to outlive its use here, or be
    // unbound first with setScrollObject(nullptr, ...).
    return scrollObject;
}

void ScrollBar::setScrollObject(Scrollable* object, bool vert) {
    auto* window = dynamic_cast<wxWindow*>(object);
    if (window) {
        // The check comes before any member changes, so a rejected call leaves the previous
        // binding, orientation and catchers as they were. Binding the same area to the same bar
        // again ends here too.
        for (const auto& element : scrollElements()[vert])
            if (element.get() == window)
                return; // the area already has a bar of this orientation
        addElement(vert, window);
    }
    scrollObject = object;
    scrollObjectWindow = window;
    // Remembers that the weak reference once held a window; otherwise a destroyed area would look
    // the same as one that never was a window.
    scrollObjectIsWindow = window != nullptr;
    if (window)
        autoScrollReference = window;
    const bool changed = vertical != vert;
    vertical = vert;
    if (changed)
        updatePPI();
    GlobalEventManager::registerCatcher(this, wxEVT_MOUSEWHEEL);
    GlobalEventManager::registerCatcher(this, wxEVT_LEFT_DOWN);
}

int ScrollBar::viewLength() const {
    Scrollable* object = liveScrollObject();
    if (!object)
        return 0;
    const wxSize size = object->getScrollViewSize();
    return vertical ? size.y : size.x;
}

int ScrollBar::contentLength() const {
    Scrollable* object = liveScrollObject();
    if (!object)
        return 0;
    const wxSize size = object->getScrollSize();
    return vertical ? size.y : size.x;
}

int ScrollBar::getScrollLength() {
    // Refreshes the cache that calcScrollPos and refreshWithAutoscroll read. isActive and
    // pickerGeometry come through here as well, so merely asking whether the bar is active updates
    // the cached length.
    scrollLength = contentLength();
    return scrollLength;
}

bool ScrollBar::isActive() {
    if (!liveScrollObject())
        return false;
    return viewLength() < getScrollLength();
}

void ScrollBar::setScrollPosition(int position, int flags) {
    if (!liveScrollObject())
        return;
    const int view = viewLength();
    const int content = getScrollLength();
    // Both ends of the view count as visible: with position 250 and a view of 200, a target from
    // 250 to 450 leaves the bar where it is. The test uses the target before centring or end
    // alignment shifts it.
    if ((flags & SCROLL_IF_NOT_VISIBLE) && scrollPosition <= position &&
        position <= scrollPosition + view)
        return;
    if (flags & SCROLL_CENTRE)
        position -= view / 2;
    else if (flags & SCROLL_TO_END)
        position -= view;
    // The order of the two clamps matters. With content 1000 and view 200, a target of 900 becomes
    // 800; with content 100 the first clamp gives -100 and the second brings it back to 0.
    if (position + view > content)
        position = content - view;
    if (position < 0)
        position = 0;
    // An unchanged position emits nothing, so callers such as onSize can pass the current position
    // again just to have it clamped.
    if (position == scrollPosition || position > content)
        return;
    showAWhile();
    Refresh();
    if (!(flags & SCROLL_WITH_AREA))
        Update();
    wxScrollEvent event(wxEVT_SCROLLBAR, GetId(), position, vertical ? wxVERTICAL : wxHORIZONTAL);
    event.SetEventObject(this);
    // Stored before dispatch, so that a handler running synchronously already reads the new value
    // from getScrollPosition. A queued event carries its own position, which may be older than the
    // bar's by the time it is handled.
    scrollPosition = position;
    if (synchronousScrollEvents)
        GetEventHandler()->ProcessEvent(event);
    else
        GetEventHandler()->QueueEvent(event.Clone());
}

void ScrollBar::refreshWithAutoscroll() {
    // Has to be read before getScrollLength overwrites the cache.
    const int before = scrollLength;
    const int position = scrollPosition;
    const int now = getScrollLength();
    if (now == before)
        return;
    // Guards the division when no content was known before. Example: position 250 of 1000 gives
    // 0.25, so content grown to 2000 moves the bar to 500.
    const double ratio = (before < 1 || position < 1) ? 0.0 : double(position) / double(before);
    setScrollPosition(static_cast<int>(now * ratio), SCROLL_PLAIN);
}

// Emits no event, because an area that already scrolled itself would otherwise be told to scroll
// again. The value is not clamped here; for a vertical bar pickerPlace keeps the picker from
// running past the track's end.
void ScrollBar::setCurScrollPos(int position, bool paintNow) {
    scrollPosition = position;
    showAWhile();
    Refresh();
    if (paintNow)
        Update();
}

// ---- visibility ----

void ScrollBar::autoShowHide() {
    if (!liveScrollObject() || reserveSpace)
        return;
    const bool active = isActive();
    if (IsShown() == active)
        return;
    Show(active);
    // Showing or hiding alone does not redistribute space; the sizer has to give the bar's room to
    // its neighbours or take it back.
    if (wxSizer* sizer = GetContainingSizer())
        sizer->Layout();
}

void ScrollBar::showAWhile() {
    if (alwaysVisible)
        return;
    pickerVisible = true;
    // A running timer is not restarted, so the picker hides 2 seconds after the call that started
    // it, not after the latest one.
    if (!hideTimer.IsRunning())
        hideTimer.StartOnce(HIDE_DELAY_MS);
    Refresh();
}

void ScrollBar::setAlwaysVisible(bool value) {
    alwaysVisible = value;
    pickerVisible = value;
}

void ScrollBar::setAlwaysHide(bool value) {
    alwaysHide = value;
    // Leaving this mode keeps the picker hidden until showAWhile brings it back. draw lets
    // alwaysVisible win over both flags.
    if (!value)
        pickerVisible = false;
}

// ---- geometry ----

void ScrollBar::setWidth(const BaseSize<int>& bar, const BaseSize<int>& picker) {
    updateScalableSize(barWidth, bar);
    updateScalableSize(pickerWidth, picker);
    updateSizes();
}

void ScrollBar::setWidth(int bar, int picker) {
    setWidth(BaseSize<int>(bar), BaseSize<int>(picker));
}

BaseSize<int> ScrollBar::getBarWidth() const {
    return getScalableBaseSize(barWidth);
}

void ScrollBar::setVerticalPadding(int padding) {
    setVerticalPadding(BaseSize<int>(padding));
}

void ScrollBar::setVerticalPadding(const BaseSize<int>& padding) {
    setVerticalPaddingTop(padding);
    setVerticalPaddingBottom(padding);
}

void ScrollBar::setVerticalPaddingTop(const BaseSize<int>& padding) {
    // The track position and length are derived from the paddings in onSize, not here.
    updateScalableSize(paddingTop, padding);
}

void ScrollBar::setVerticalPaddingBottom(const BaseSize<int>& padding) {
    updateScalableSize(paddingBottom, padding);
}

void ScrollBar::setHorizontalPadding(const BaseSize<int>& padding) {
    setHorizontalPaddingLeft(padding);
    setHorizontalPaddingRight(padding);
}

void ScrollBar::setHorizontalPaddingLeft(const BaseSize<int>& padding) {
    updateScalableSize(paddingLeft, padding);
}

void ScrollBar::setHorizontalPaddingRight(const BaseSize<int>& padding) {
    updateScalableSize(paddingRight, padding);
}

// Serves a horizontal bar as the distance to the left of the area; the bottom distance likewise
// serves as the one to the right.
void ScrollBar::setAutoScrollMaxDistanceTop(const BaseSize<int>& distance) {
    updateScalableSize(autoScrollMaxDistanceTop, distance);
}

void ScrollBar::setAutoScrollMaxDistanceBottom(const BaseSize<int>& distance) {
    updateScalableSize(autoScrollMaxDistanceBottom, distance);
}

// Fixes only the thickness. The length stays what the layout gave, and the -1 leaves its minimum
// open.
void ScrollBar::updateSizes() {
    if (vertical) {
        SetSize(*barWidth, GetSize().y);
        SetMinSize(wxSize(*barWidth, -1));
    } else {
        SetSize(GetSize().x, *barWidth);
        SetMinSize(wxSize(-1, *barWidth));
    }
}

void ScrollBar::onSize(wxSizeEvent& event) {
    Layout();
    autoShowHide();
    int w = GetSize().x;
    int h = GetSize().y;
    if (vertical) {
        // Whatever thickness the layout assigned, the bar insists on its own; SetSize below
        // applies it. With a bar of 24, a picker of 8 and no padding, trackX is 0 at the start, 16
        // at the end and 8 when centred.
        w = *barWidth;
        if (alignment == 0)
            trackX = 0;
        else if (alignment == wxALIGN_RIGHT)
            trackX = *barWidth - *pickerWidth;
        else
            trackX = (*barWidth - *paddingLeft - *pickerWidth - *paddingRight) / 2;
        trackY = *paddingTop;
        trackWidth = *pickerWidth;
        trackHeight = h - *paddingTop - *paddingBottom;
    } else {
        h = *barWidth;
        if (alignment == 0)
            trackY = 0;
        else if (alignment == wxALIGN_BOTTOM)
            trackY = *barWidth - *pickerWidth;
        else
            trackY = (*barWidth - *pickerWidth) / 2;
        trackX = *paddingLeft;
        trackWidth = w - *paddingLeft - *paddingRight;
        trackHeight = *pickerWidth;
    }
    SetSize(w, h);
    Refresh();
    event.Skip();
    // A grown view can leave the position past the new end: with content 1000 at position 800, a
    // view growing from 200 to 300 pulls the bar back to 700 and tells the area.
    setScrollPosition(scrollPosition, SCROLL_PLAIN);
}

// ---- drawing ----

bool ScrollBar::pickerGeometry(int& length, int& offset) {
    const int view = viewLength();
    const int content = getScrollLength();
    const int track = vertical ? trackHeight : trackWidth;
    // Set before the early return, so that calcScrollPos has a valid length even when the content
    // fits and there is no picker.
    effectiveTrackLength = track;
    if (view >= content)
        return false;
    length = static_cast<int>(double(view) / double(content) * track);
    // A picker stretched to the minimum takes away travel, so the effective track shrinks by the
    // same amount. Track 200, view 100 and content 4000 give a length of 5, raised to 32, and an
    // effective track of 173.
    if (length < MIN_PICKER_LENGTH) {
        effectiveTrackLength = track - (MIN_PICKER_LENGTH - length);
        length = MIN_PICKER_LENGTH;
    }
    // The picker travels track - length while the position travels content - view. With track 200,
    // view 200 and content 1000 the length is 40, and position 400 gives 160 / 800 * 400 = 80. The
    // divisor is positive because the fitting case returned above.
    offset = static_cast<int>(double(track - length) / double(content - view) * scrollPosition);
    return true;
}

void ScrollBar::draw() {
    wxDC* dc = getDc();
    if (!dc)
        return;
    // The background is filled even without scroll object: the paint buffer is not erased.
    // Filled without an outline: an outline of the same colour blends into the corner pixels
    // with what the buffer held, so that each paint would give them another shade.
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(CachedBrushList::getInstance().findOrCreateBrush(determineBackgroundColor(),
                                                                  wxBRUSHSTYLE_SOLID));
    dc->DrawRectangle(wxRect(wxPoint(0, 0), GetClientSize()));
    drawnPicker = wxRect();
    if (!liveScrollObject())
        return;
    const wxRect place = pickerPlace();
    if (place.IsEmpty())
        return;
    // pickerRect keeps its last place for hit tests even when the content later fits, while
    // drawnPicker was reset above. Both are recorded even if the picker is hidden, or
    // followContent would ask for a repaint on each call.
    pickerRect = place;
    drawnPicker = place;
    if (alwaysVisible || (!alwaysHide && pickerVisible))
        drawScrollPicker(pickerRect);
}

wxRect ScrollBar::pickerPlace() {
    int length = 0;
    int offset = 0;
    if (!liveScrollObject() || !pickerGeometry(length, offset))
        return wxRect();
    if (vertical) {
        // Holds the picker inside the track when the position lies beyond the content's end: track
        // 200, length 40 and offset 170 give 200 - 40 = 160.
        const int y = std::min(trackY + trackHeight, trackY + offset + length) - length;
        return wxRect(trackX, y, trackWidth, length);
    }
    return wxRect(trackX + offset, trackY, length, trackHeight);
}

void ScrollBar::followContent() {
    if (IsShown() && pickerPlace() != drawnPicker)
        Refresh();
}

void ScrollBar::drawScrollPicker(const wxRect& rect) {
    wxColour colour = pickerColour;
    if (!colour.IsOk())
        colour = GetBackgroundColour() == *wxWHITE ? SCROLLBAR_PICKER_ALTERNATIVE_IF_WHITE_BG_CLR
                                                   : SCROLLBAR_PICKER_CLR;
    drawRectangle(rect, colour);
}

wxColour ScrollBar::determineBackgroundColor() const {
    const Styles* styles = getStyles();
    if (styles && styles->getBackgroundColor().IsOk())
        return styles->getBackgroundColor();
    return GetBackgroundColour();
}

int ScrollBar::calcScrollPos(const wxPoint& point) {
    if (!liveScrollObject())
        return 0;
    int length = 0;
    int offset = 0;
    pickerGeometry(length, offset);
    // The cache is current, as pickerGeometry has just read the length.
    const int content = scrollLength;
    if (effectiveTrackLength <= 0.0)
        return 0;
    const int track = vertical ? trackHeight : trackWidth;
    // Inverse of pickerGeometry for the picker's middle. Half of the travel lost to a stretched
    // picker is taken off first: with track 200, effective track 173 and content 4000, point 100
    // gives 4000 / 173 * 86.5 = 2000, the middle of the content.
    return static_cast<int>(double(content) / effectiveTrackLength *
                            (along(point) - (track - effectiveTrackLength) * 0.5));
}

void ScrollBar::useApplyTheme(Theme theme) {
    if (Styles* styles = getStyles())
        styles->applyTheme(theme);
    Refresh();
}

// ---- mouse on the bar ----

void ScrollBar::onClickStart(wxMouseEvent& event) {
    if (!isActive()) {
        event.Skip();
        return;
    }
    // The catchers keep the drag going while the pointer is over other windows.
    GlobalEventManager::registerCatcher(this, wxEVT_MOTION);
    GlobalEventManager::registerCatcher(this, wxEVT_LEFT_UP);
    lastMotionTime = event.GetTimestamp();
    pickerDragging = true;
    const wxPoint pos = event.GetPosition();
    lastDragPoint = ClientToScreen(pos);
    if (pickerRect.Contains(pos)) {
        const int start = vertical ? pickerRect.y : pickerRect.x;
        const int length = vertical ? pickerRect.height : pickerRect.width;
        // Distance from the picker's middle to the grab point, so that grabbing does not make the
        // picker jump. For a picker at 80 of length 40 pressed at 110 it is 10, and followDrag
        // then aims at 100, the middle.
        pickerDragOffset = along(pos) - start - length / 2;
    } else {
        // A press on the bare track centres the picker there. The drag offset is still 0, so a
        // drag that follows holds the picker by its middle.
        setScrollPosition(calcScrollPos(pos), SCROLL_CENTRE);
    }
    Refresh();
    if (!HasCapture())
        CaptureMouse();
}

void ScrollBar::onMove(wxMouseEvent& event) {
    if (!isActive()) {
        event.Skip();
        return;
    }
    CursorManager::getInstance().arrow(this, nullptr);
    if (event.ButtonIsDown(wxMOUSE_BTN_ANY) && pickerDragging) {
        // The same motion may also come through handleEvent; followDrag drops the repeat because
        // the screen point is unchanged.
        followDrag(ClientToScreen(event.GetPosition()));
    } else {
        showAWhile();
    }
}

void ScrollBar::onClick(wxMouseEvent& event) {
    if (!isActive()) {
        event.Skip();
        return;
    }
    GlobalEventManager::deregisterCatcher(this, wxEVT_MOTION);
    stopDragging();
    Refresh();
}

// Also cancels auto-scrolling begun by a press. dragAutoScroll is left alone, as it belongs to the
// enable and disable pair.
void ScrollBar::stopDragging() {
    pickerDragging = false;
    clickAutoScroll = false;
    autoScrollTimer.Stop();
    pickerDragOffset = 0;
}

// ---- global events ----

wxPoint ScrollBar::screenPosition(const wxMouseEvent& event) {
    // A caught event can come from another window, and its position is relative to that window,
    // not to this bar.
    if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
        return window->ClientToScreen(event.GetPosition());
    return wxGetMousePosition();
}

bool ScrollBar::handleEvent(wxEvent& event) {
    // The catchers stay registered while the content fits, so an inactive bar has to let events
    // pass. False is returned only for a wheel turn this bar has taken.
    if (!isActive())
        return true;
    const wxEventType type = event.GetEventType();
    // Valid because the bar registers for mouse events only; registering another event type
    // requires checking the type before this cast.
    auto& mouse = static_cast<wxMouseEvent&>(event);
    if (type == wxEVT_LEFT_UP) {
        // A motion can be lost on its way (outside the program's windows, while the step
        // before is being shown): the drag ends where the button was released.
        if (pickerDragging)
            followDrag(screenPosition(mouse));
        GlobalEventManager::deregisterCatcher(this, wxEVT_LEFT_UP);
        if (HasCapture())
            ReleaseMouse();
        return true;
    }
    if (type == wxEVT_LEFT_DOWN) {
        const wxPoint pos = screenPosition(mouse);
        wxWindow* reference = autoScrollReference.get();
        if (reference && isResponsibleOnPos(pos) && reference->GetScreenRect().Contains(pos)) {
            // Only arms the timer. A short click is over before the first tick, which then finds
            // the button up and does nothing.
            clickAutoScroll = true;
            autoScrollSpeed = 1.0;
            autoScrollTimer.StartOnce(AUTO_SCROLL_DELAY_MS);
            GlobalEventManager::registerCatcher(this, wxEVT_MOTION);
        }
        return true;
    }
    if (type == wxEVT_MOUSEWHEEL) {
        if (mouse.AltDown() || mouse.ControlDown())
            return true;
        if (vertical == mouse.ShiftDown())
            return true; // vertical bars take the wheel without Shift, horizontal ones with it
        return onWheel(mouse);
    }
    if (type == wxEVT_MOTION) {
        if (mouse.LeftIsDown()) {
            // Measured from the last accepted motion, not the last one seen. With 20 ms to wait
            // and a motion accepted at 100, one at 115 is dropped and one at 121 passes.
            if (mouse.GetTimestamp() - lastMotionTime <= millisToWait)
                return true;
            lastMotionTime = mouse.GetTimestamp();
        }
        onGlobalMotion(mouse);
    }
    return true;
}

void ScrollBar::onGlobalMotion(const wxMouseEvent& event) {
    // The release was missed, for instance outside the program's windows, so the drag is ended
    // here. Clearing the start point lets the next press record its own.
    if (!event.LeftIsDown()) {
        stopDragging();
        GlobalEventManager::deregisterCatcher(this, wxEVT_MOTION);
        autoScrollStart = wxPoint(-1, -1);
        return;
    }
    if (pickerDragging)
        followDrag(screenPosition(event));
}

void ScrollBar::followDrag(const wxPoint& screenPoint) {
    if (screenPoint == lastDragPoint)
        return;
    lastDragPoint = screenPoint;
    wxPoint pos = ScreenToClient(screenPoint);
    (vertical ? pos.y : pos.x) -= pickerDragOffset;
    // The computed position belongs to the picker's middle, hence the centring. Content 1000, view
    // 200, track 200 and point 100 give 500, less half the view 400.
    setScrollPosition(calcScrollPos(pos), SCROLL_CENTRE);
}

bool ScrollBar::onWheel(wxMouseEvent& event) {
    if (!isResponsibleOnPos(screenPosition(event))) {
        event.Skip();
        return true;
    }
    // Falls back to the usual 120 per notch, which also keeps the divisions below from dividing by
    // zero.
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    int rotation = event.GetWheelRotation();
    // Lifts tiny steps of fine-grained wheels to a quarter notch: with a delta of 120, a rotation
    // of 10 counts as 30.
    if (std::abs(rotation) < delta / 4)
        rotation = (rotation < 0 ? -1 : 1) * (delta / 4);
    // Partial notches add up across events. Three turns of 50 give 50, 100 and 150: the third
    // yields one notch and leaves 30. The remainder keeps its sign, so -150 yields -1 and leaves
    // -30.
    const int amount = rotation + wheelRemainder;
    wheelRemainder = amount % delta;
    const int notches = amount / delta;
    const int lines = notches * event.GetLinesPerAction();
    // Negated because a positive rotation scrolls towards the start. One notch of 3 lines at 10
    // pixels moves by -30.
    const int pixels = -lines * lineHeight;
    if (wheelOnIdle) {
        pendingWheel = pixels;
        wheelPending = true;
    } else {
        setScrollPosition(scrollPosition + pixels, SCROLL_PLAIN | SCROLL_WITH_AREA);
        Refresh();
    }
    return false;
}

void ScrollBar::onIdle(wxIdleEvent& event) {
    event.Skip();
    if (wheelOnIdle && wheelPending) {
        // Cleared before scrolling, so that a handler which lets idle events run does not apply
        // the same turn twice. The amount is added to the position at idle time, not at the time
        // of the turn.
        wheelPending = false;
        setScrollPosition(scrollPosition + pendingWheel, SCROLL_PLAIN | SCROLL_WITH_AREA);
        Refresh();
    }
}

// ---- wheel routing ----

std::map<bool, std::vector<wxWeakRef<wxWindow>>>& ScrollBar::scrollElements() {
    // Allocated once and not freed, so a bar destroyed during program exit still finds the lists.
    static auto* elements = new std::map<bool, std::vector<wxWeakRef<wxWindow>>>();
    return *elements;
}

// Does not look for duplicates; a window added twice is counted twice in getScrollElementsOnPos.
// One removeElement call drops both entries.
void ScrollBar::addElement(bool vert, wxWindow* window) {
    if (window)
        scrollElements()[vert].emplace_back(window);
}

void ScrollBar::removeElement(bool vert, wxWindow* window) {
    auto& list = scrollElements()[vert];
    // Entries of destroyed windows go as well.
    std::erase_if(list, [window](const wxWeakRef<wxWindow>& element) {
        return !element || element.get() == window;
    });
}

void ScrollBar::addAsScrollElement() {
    // Files the bar under its orientation at this moment, so setScrollObject should have set that
    // first. The destructor clears both lists for this reason.
    addElement(vertical, this);
}

void ScrollBar::removeAsScrollElement() {
    removeElement(vertical, this);
}

void ScrollBar::addIgnorable(wxWindow* window) {
    addElement(true, window);
    addElement(false, window);
}

void ScrollBar::removeIgnorable(wxWindow* window) {
    removeElement(true, window);
    removeElement(false, window);
}

std::vector<wxWindow*> ScrollBar::getScrollElementsOnPos(const wxPoint& screenPoint) const {
    std::vector<wxWindow*> found;
    for (const auto& element : scrollElements()[vertical]) {
        wxWindow* window = element.get();
        if (!window || !window->IsShown())
            continue;
        if (!GuiUtils::getNearestWindow<ScrollBarSupport>(window, true))
            continue;
        if (window->GetScreenRect().Contains(screenPoint))
            found.push_back(window);
    }
    return found;
}

bool ScrollBar::isResponsibleOnPos(const wxPoint& screenPoint) const {
    const std::vector<wxWindow*> elements = getScrollElementsOnPos(screenPoint);
    wxWindow* object = scrollWindow();
    const auto ours = [this, object](const wxWindow* window) {
        return window == this || (object && window == object);
    };
    if (elements.empty())
        return false;
    if (elements.size() == 1)
        return ours(elements.front());
    // Several registered windows overlap at the point, for example a dialog above a list. The
    // window actually under the pointer decides: the list's nearest ScrollBarSupport is not the
    // dialog's, so the list's bar declines.
    const ScrollBarSupport* top =
        GuiUtils::getNearestWindow<ScrollBarSupport>(wxFindWindowAtPoint(screenPoint));
    for (wxWindow* element : elements)
        if (ours(element) && GuiUtils::getNearestWindow<ScrollBarSupport>(element) == top)
            return true;
    return false;
}

// ---- timers and auto-scroll ----

void ScrollBar::onTimer(wxTimerEvent& event) {
    if (event.GetId() == HIDE_TIMER_ID) {
        pickerVisible = false;
        Refresh();
        return;
    }
    autoScrollTick();
}

void ScrollBar::enableAutoScrollForDragging() {
    dragAutoScroll = true;
    // May be called repeatedly during one drag; a running timer keeps its pace and its accumulated
    // speed.
    if (!autoScrollTimer.IsRunning()) {
        autoScrollSpeed = 1.0;
        autoScrollTimer.StartOnce(AUTO_SCROLL_DELAY_MS);
    }
}

void ScrollBar::disableAutoScrollForDragging() {
    dragAutoScroll = false;
    // A press that began in the area may still need the timer.
    if (!clickAutoScroll)
        autoScrollTimer.Stop();
}

void ScrollBar::autoScrollTick() {
    wxWindow* reference = autoScrollReference.get();
    // The timer is one-shot and each tick starts the next, so returning here without restarting it
    // ends auto-scrolling.
    if (!wxGetMouseState().LeftIsDown() || !(clickAutoScroll || dragAutoScroll) || !reference)
        return;
    const wxPoint pointer = wxGetMousePosition();
    const wxRect r = reference->GetScreenRect();
    const int m = *autoScrollSideTolerance;
    const int x = pointer.x;
    const int y = pointer.y;
    bool inZone;
    if (vertical) {
        // Across the scroll direction the pointer may stray by the tolerance; along it, by the
        // separate maximum distances.
        const bool across = x >= r.x - m && x <= r.x + r.width - 1 + m;
        const bool inside = y >= r.y && y < r.y + r.height;
        const bool above = y < r.y && r.y - y <= *autoScrollMaxDistanceTop;
        const bool below =
            y >= r.y + r.height && y - (r.y + r.height - 1) <= *autoScrollMaxDistanceBottom;
        inZone = across && (inside || above || below);
    } else {
        const bool across = y >= r.y - m && y <= r.y + r.height - 1 + m;
        const bool inside = x >= r.x && x < r.x + r.width;
        const bool left = x < r.x && r.x - x <= *autoScrollMaxDistanceTop;
        const bool right =
            x >= r.x + r.width && x - (r.x + r.width - 1) <= *autoScrollMaxDistanceBottom;
        inZone = across && (inside || left || right);
    }
    if (!inZone) {
        // Keeps polling at the slow rate, so that scrolling resumes once the pointer comes back
        // into the zone.
        autoScrollTimer.StartOnce(AUTO_SCROLL_DELAY_MS);
        return;
    }
    if (autoScrollStart == wxPoint(-1, -1))
        autoScrollStart = pointer;
    // Speed builds up only outside the area: 1.08, 1.16 and so on per tick. Inside it restarts, so
    // a tick there always works with 1.08.
    if (r.Contains(pointer))
        autoScrollSpeed = 1.0;
    autoScrollSpeed += 0.08;

    int delay = AUTO_SCROLL_DELAY_MS;
    // Shortens the delay with distance and with time spent outside. An overshoot of 22 at speed
    // 1.08 gives a factor of about 3.02 and so 66 ms; the cap of 8 stops at 25 ms.
    const auto delayFor = [this](int overshoot) {
        const double f = std::min(8.0, (std::log(overshoot / 20.0 + 1.0) + 1.0) *
                                           (std::log(autoScrollSpeed + 1.0) + 1.0));
        return static_cast<int>(AUTO_SCROLL_DELAY_MS / f);
    };
    if (vertical) {
        if (y < r.y + 4) {
            const int d = r.y + 4 - y;
            addScrollPosition(-(d / 5) - 15);
            delay = delayFor(d);
        }
        // The zone starts a few pixels inside the edge, where d runs from -3 to 0: the step is
        // then 15 and the delay stays at 200 ms. For an area ending at 300, a pointer at 320 gives
        // d = 22 and a step of 19.
        if (y > r.y + r.height - 6) {
            const int d = y - (r.y + r.height - 2);
            addScrollPosition(d / 5 + 15);
            if (d > 0)
                delay = delayFor(d);
        }
    } else {
        // Sideways the pointer must also have moved beyond where auto-scrolling first saw it, so a
        // press close to the edge does not scroll by itself.
        if (x < r.x + 4 && x < autoScrollStart.x) {
            const int d = r.x + 4 - x;
            addScrollPosition(-(d / 5) - 15);
            delay = delayFor(d);
        }
        if (x > r.x + r.width - 6 && x > autoScrollStart.x) {
            const int d = x - (r.x + r.width - 2);
            addScrollPosition(d / 5 + 15);
            if (d > 0)
                delay = delayFor(d);
        }
    }
    autoScrollTimer.StartOnce(std::clamp(delay, 20, AUTO_SCROLL_DELAY_MS));
}
