#pragma once

#include "gui/CursorManager.h"
#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBarSupport.h"
#include "gui/Themeable.h"
#include "gui/wxDrawingSupport.h"

#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <map>
#include <vector>

class wxIdleEvent;
class wxMouseEvent;
class wxSizeEvent;
class wxTimerEvent;

/// An area that a `ScrollBar` scrolls. A vertical bar uses the heights of both sizes, a
/// horizontal one the widths.
class Scrollable {
public:
    virtual ~Scrollable() = default;
    /// The size of the visible part.
    virtual wxSize getScrollViewSize() = 0;
    /// The size of the whole content.
    virtual wxSize getScrollSize() = 0;
    /// Scrolls to a content position.
    virtual void scroll(int position) = 0;
};

/// The program's own scroll bar: a small owner-drawn window beside a scrollable area with a
/// flat track and picker. It turns clicks, picker drags and wheel turns into positions and
/// scrolls automatically while a selection or a dragged item is pulled beyond the area's edge.
///
/// The bar never scrolls the area itself: it emits `wxEVT_SCROLLBAR` (a scroll event; handlers
/// bound as command handlers read the new position with GetInt), which the area or its owner
/// binds on the bar. Wheel turns reach the bar
/// through the global event catchers before any window sees them, so the wheel scrolls the area
/// under the pointer wherever the keyboard focus is. Without a scroll object the bar is
/// inactive. GUI thread only.
class ScrollBar : public wxPanel,
                  public GlobalEventCatcher,
                  public PPISupport,
                  public wxDrawingSupport,
                  public CursorAwareness,
                  public Themeable {
public:
    static constexpr int SCROLLBAR_DEFAULT_WIDTH = 24;
    static constexpr int SCROLLBAR_DEFAULT_PICKER_WIDTH = 8;
    /// The picker is never drawn shorter, at every density.
    static constexpr int MIN_PICKER_LENGTH = 32;

    // Flags of setScrollPosition; they combine (10: centre, only when not visible).
    static constexpr int SCROLL_PLAIN = 1;
    static constexpr int SCROLL_CENTRE = 2;
    static constexpr int SCROLL_TO_END = 4;
    static constexpr int SCROLL_IF_NOT_VISIBLE = 8;
    /// The bar is drawn with the scrolled area's repaint instead of at once: a paint of its own
    /// ends the toolkit's frame, and the area's paint would wait for the next one.
    static constexpr int SCROLL_WITH_AREA = 16;

    static const wxColour SCROLLBAR_PICKER_CLR;
    static const wxColour SCROLLBAR_PICKER_ALTERNATIVE_IF_WHITE_BG_CLR;

    ScrollBar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    ~ScrollBar() override;
    ScrollBar(const ScrollBar&) = delete;
    ScrollBar& operator=(const ScrollBar&) = delete;

    /// Binds the area (one bar per area and orientation: a second bar for the same area and
    /// orientation changes nothing) and registers the bar for wheel turns and left presses.
    void setScrollObject(Scrollable* object, bool vertical);
    Scrollable* getScrollable() const { return scrollObject; }

    /// Moves to the position (flags above) and emits the scroll event; clamped to the content,
    /// nothing when the position does not change or without scroll object.
    void setScrollPosition(int position, int flags);
    void addScrollPosition(int delta) { setScrollPosition(scrollPosition + delta, SCROLL_PLAIN); }
    void reset() { setScrollPosition(0, SCROLL_PLAIN); }
    int getScrollPosition() const { return scrollPosition; }
    /// Reads the content length from the scroll object and caches it; 0 without one.
    int getScrollLength();
    /// After the content length changed, keeps the position at the same share of it.
    void refreshWithAutoscroll();
    /// Sets the position without checks or event (for areas that scrolled themselves). The bar
    /// paints itself at once unless `paintNow` is false: then it is drawn with the next paint of
    /// the window, for an area that repaints itself after its scroll anyway.
    void setCurScrollPos(int position, bool paintNow = true);

    /// Whether the view is shorter than the content.
    bool isActive();
    /// Whether the picker is currently shown.
    bool isVisible() const { return pickerVisible; }
    bool isVertical() const { return vertical; }
    /// Without reserved space, shows the bar exactly while it is active.
    void autoShowHide();
    /// Shows the picker for a while (nothing when it is always visible).
    void showAWhile();
    void setAlwaysVisible(bool value);
    void setAlwaysHide(bool value);

    void setWidth(const BaseSize<int>& barWidth, const BaseSize<int>& pickerWidth);
    void setWidth(int barWidth, int pickerWidth);
    BaseSize<int> getBarWidth() const;
    void setVerticalPadding(int padding);
    void setVerticalPadding(const BaseSize<int>& padding);
    void setVerticalPaddingTop(const BaseSize<int>& padding);
    void setVerticalPaddingBottom(const BaseSize<int>& padding);
    void setHorizontalPadding(const BaseSize<int>& padding);
    void setHorizontalPaddingLeft(const BaseSize<int>& padding);
    void setHorizontalPaddingRight(const BaseSize<int>& padding);
    /// 0 (start), wxALIGN_RIGHT or wxALIGN_BOTTOM (end), anything else centres the picker.
    void setAlignment(int value) { alignment = value; }
    void setReserveSpace(bool value) { reserveSpace = value; }
    bool isReserveSpace() const { return reserveSpace; }
    /// Pixels per wheel line.
    void setLineHeight(int value) { lineHeight = value; }
    void setPickerClr(const wxColour& colour) { pickerColour = colour; }

    /// Motion events during a picker drag closer than this to the last accepted one are ignored.
    void setMillisToWait(long millis) { millisToWait = millis; }
    /// With true (the default), a wheel turn is applied at the next idle event; a later turn
    /// before it replaces the amount.
    void setMoveWheelScrollingToIdle(bool value) { wheelOnIdle = value; }
    /// With true, scroll events are processed at once instead of queued.
    void setUseSynchronousScrollEvents(bool value) { synchronousScrollEvents = value; }

    void setAutoScrollReference(wxWindow* window) { autoScrollReference = window; }
    void setAutoScrollMaxDistanceTop(const BaseSize<int>& distance);
    void setAutoScrollMaxDistanceBottom(const BaseSize<int>& distance);
    /// Called while something is dragged over the area.
    void enableAutoScrollForDragging();
    /// Called when the internal drag stops.
    void disableAutoScrollForDragging();
    bool isAutoScrollRunning() const { return autoScrollTimer.IsRunning(); }

    /// Registers the bar itself as a window that takes wheel turns (its owner calls
    /// removeAsScrollElement before the bar goes).
    void addAsScrollElement();
    void removeAsScrollElement();
    /// A window (a dialog) that takes part in deciding which area a wheel turn belongs to,
    /// under both orientations, without being scrolled.
    static void addIgnorable(wxWindow* window);
    static void removeIgnorable(wxWindow* window);
    /// The registered windows of the bar's orientation that are shown, lie under a
    /// ScrollBarSupport window through shown windows only, and contain the screen point.
    std::vector<wxWindow*> getScrollElementsOnPos(const wxPoint& screenPoint) const;
    /// Whether a wheel turn or press at the screen point belongs to this bar.
    bool isResponsibleOnPos(const wxPoint& screenPoint) const;

    void draw() override;
    void drawScrollPicker(const wxRect& rect);
    wxColour determineBackgroundColor() const;
    /// The content position for a point in bar coordinates; 0 without scroll object.
    int calcScrollPos(const wxPoint& point);
    /// Where the picker was drawn last (the null rectangle before).
    const wxRect& getPickerRect() const { return pickerRect; }
    /// Asks for the bar to be drawn again when its picker now lies elsewhere or has another
    /// length than when it was last drawn (the content grew or shrank, the view changed).
    void followContent();

    void updateSizes() override;
    bool handleEvent(wxEvent& event) override;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    virtual void onIdle(wxIdleEvent& event);
    void useApplyTheme(Theme theme) override;

private:
    static constexpr int AUTO_SCROLL_TIMER_ID = 1;
    static constexpr int HIDE_TIMER_ID = 2;
    static constexpr int HIDE_DELAY_MS = 2000;
    static constexpr int AUTO_SCROLL_DELAY_MS = 200;

    int viewLength() const;
    int contentLength() const;
    wxWindow* scrollWindow() const;
    /// The scroll object, or null when it is a window that was destroyed meanwhile.
    Scrollable* liveScrollObject() const;
    /// The picker's length and offset along the track for the current position; sets the
    /// effective track length. False when the content fits (no picker).
    bool pickerGeometry(int& length, int& offset);
    /// Where the picker goes for the content, view and position as they stand; the null
    /// rectangle when the content fits.
    wxRect pickerPlace();
    int along(const wxPoint& point) const { return vertical ? point.y : point.x; }
    static wxPoint screenPosition(const wxMouseEvent& event);

    void onSize(wxSizeEvent& event);
    void onClickStart(wxMouseEvent& event);
    void onMove(wxMouseEvent& event);
    void onClick(wxMouseEvent& event);
    void onTimer(wxTimerEvent& event);
    bool onWheel(wxMouseEvent& event);
    void onGlobalMotion(const wxMouseEvent& event);
    /// Moves the picker to the pointer's place on the screen (less the offset at which it was
    /// taken); nothing when the drag already followed the pointer there.
    void followDrag(const wxPoint& screenPoint);
    void autoScrollTick();
    void stopDragging();

    /// The windows taking part in wheel routing, by orientation (true: vertical).
    static std::map<bool, std::vector<wxWeakRef<wxWindow>>>& scrollElements();
    static void addElement(bool vertical, wxWindow* window);
    static void removeElement(bool vertical, wxWindow* window);

    int scrollPosition = 0;
    int trackX = 0, trackY = 0, trackWidth = 0, trackHeight = 0;
    double effectiveTrackLength = 0.0;
    long lastMotionTime = 0;
    long millisToWait = 0;
    bool wheelOnIdle = true;
    int pendingWheel = 0;
    bool wheelPending = false;
    Scrollable* scrollObject = nullptr;
    // The scroll object's window, held weakly: an area destroyed before its bar is forgotten.
    wxWeakRef<wxWindow> scrollObjectWindow;
    bool scrollObjectIsWindow = false;
    wxWeakRef<wxWindow> autoScrollReference;
    bool vertical = true;
    bool alwaysVisible = true;
    bool alwaysHide = false;
    bool pickerVisible = true;
    wxTimer hideTimer;
    int scrollLength = 0;
    wxRect pickerRect;
    /// The picker's place at the last paint (the null rectangle when none was drawn).
    wxRect drawnPicker;
    int pickerDragOffset = 0;
    bool pickerDragging = false;
    /// The pointer's last place (screen) that the drag followed: the release ends the drag at
    /// its own place when the motion there never came.
    wxPoint lastDragPoint;
    bool clickAutoScroll = false;
    wxPoint autoScrollStart{-1, -1};
    wxTimer autoScrollTimer;
    double autoScrollSpeed = 1.0;
    bool dragAutoScroll = false;
    bool synchronousScrollEvents = false;
    wxColour pickerColour;
    int* paddingTop;
    int* paddingBottom;
    int* paddingLeft;
    int* paddingRight;
    int* autoScrollSideTolerance;
    int* autoScrollMaxDistanceTop;
    int* autoScrollMaxDistanceBottom;
    int alignment = wxALIGN_CENTRE;
    int lineHeight = 10;
    int wheelRemainder = 0;
    int* barWidth;
    int* pickerWidth;
    bool reserveSpace = true;
};
