#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

#include <memory>

class ExtendedMouseEvents;
class wxWindow;

KA_SIGNAL_HUB(ExtendedMouseAction);

/// A window that gets counted clicks and drags of its mouse: it derives from this and
/// implements the five hooks; `ExtendedMouseEvents` watches the window and calls them. The
/// window passes itself to the constructor. GUI thread only.
class ExtendedMouseEventObserver : public ExtendedMouseActionObserveable {
public:
    explicit ExtendedMouseEventObserver(wxWindow* window);
    virtual ~ExtendedMouseEventObserver();
    ExtendedMouseEventObserver(const ExtendedMouseEventObserver&) = delete;
    ExtendedMouseEventObserver& operator=(const ExtendedMouseEventObserver&) = delete;

    /// A finished click series with its count; the event is a copy of its first release.
    virtual void onClick(int count, const wxMouseEvent& event) = 0;
    /// A move with a button held beyond the threshold, or leaving the window right after the
    /// press with the left button held.
    virtual void onDragBegin(wxMouseEvent& event) = 0;
    virtual void onDrag(wxMouseEvent& event) = 0;
    virtual void onDragEnd(wxMouseEvent& event) = 0;
    /// A move without a button held.
    virtual void onMouseMove(wxMouseEvent& event) = 0;

    /// Unbinds from the window (the destructor does it too).
    void removeExtendedMouseEvents();
    bool isClicked() const;
    /// Whether a drag runs anywhere in the process.
    bool isDragging() const;
    /// The point of the latest press; (0, 0) without the watcher.
    wxPoint getInitPos() const;
    /// Ends the drag state without a report.
    void cancelDrag();
    /// The click series ends at the next release and is reported at once.
    void ignoreFurtherClicks();
    /// Reports the open click series now.
    void endClick();
    /// The watcher (null after `removeExtendedMouseEvents`), for tests that drive its timer.
    ExtendedMouseEvents* getExtendedMouseEvents() const { return events.get(); }

private:
    std::unique_ptr<ExtendedMouseEvents> events;
};

/// Turns the raw presses, releases and moves of one window into click series with a count
/// (reported once the series is over: 300 ms after the last release) and drags that begin only
/// once the pointer has moved more than 10 pixels from the press. An event handler whose
/// handlers are bound to the window (never a window of its own); every handler lets the event
/// go on to the window's own handlers, except a press while a drag runs.
///
/// One drag at a time in the process: while it runs, presses on every watched window are
/// swallowed. The watcher that began the drag clears the flag when it is destroyed, so an
/// editor closed during a drag leaves no window swallowing presses. GUI thread only.
class ExtendedMouseEvents : public wxEvtHandler {
public:
    static constexpr int CLICK_TIMER_ID = 175;
    static constexpr int CLICK_INTERVAL_MS = 300;
    static constexpr int DRAG_THRESHOLD = 10;

    /// The window must be the observer too.
    ExtendedMouseEvents(wxWindow* window, ExtendedMouseEventObserver* observer);
    ~ExtendedMouseEvents() override;
    ExtendedMouseEvents(const ExtendedMouseEvents&) = delete;
    ExtendedMouseEvents& operator=(const ExtendedMouseEvents&) = delete;

    bool isClicked() const { return clicked; }
    static bool isDragging() { return dragging; }
    wxPoint getInitPos() const { return pressPosition; }
    void cancelDrag();
    void ignoreFurtherClicks() { clickLimit = clickCount + 1; }
    /// Stops the click timer and reports the open series (count above 0).
    void endClick();
    /// Whether the click timer waits to end a series.
    bool isClickTimerRunning() const { return clickTimer.IsRunning(); }

    /// The raw handlers, bound to the window; public for tests that send events directly.
    void onClickDown(wxMouseEvent& event);
    void onClickUp(wxMouseEvent& event);
    void onMove(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);

private:
    void onEventTimer(wxTimerEvent& event);
    void beginDragging();

    static bool dragging;
    /// Whether this watcher set the process-wide flag.
    bool ownsDrag = false;
    wxPoint pressPosition{0, 0};
    bool clicked = false;
    wxWindow* window;
    ExtendedMouseEventObserver* observer;
    wxTimer clickTimer;
    int clickCount = 0;
    int clickLimit = -1;
    wxMouseEvent firstRelease;
};
