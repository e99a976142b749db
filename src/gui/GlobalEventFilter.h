#pragma once

#include <functional>

class wxEvent;
class wxKeyEvent;
class wxWindow;

/// What the event filter needs of the main window's lock (a pseudo-modal dialog or a long
/// operation keeps input away from the main window). Implemented by the main window.
class MainWindowLockGate {
public:
    virtual ~MainWindowLockGate() = default;
    virtual bool isLocked() const = 0;
    /// Whether input aimed at the window is swallowed while the lock is held.
    virtual bool blockEventsFor(const wxWindow* window) const = 0;
    /// The window that stays usable under the lock held last (may be null).
    virtual wxWindow* getLockException() const = 0;
};

/// The decision the application object's event filter makes for every event: the lock gate,
/// the global event catchers, the application hotkeys, then the drag clipboard. The
/// application's FilterEvent returns filterEvent's result. GUI thread only.
class GlobalEventFilter {
public:
    /// The toolkit's filter codes.
    static constexpr int Event_Skip = -1;
    static constexpr int Event_Processed = 1;

    /// The lock of the main window; null while no main window exists (gate off).
    void setMainWindowLock(const MainWindowLockGate* lock) { mainWindowLock = lock; }
    /// Handles a key-down as an application hotkey; returns true when it was one. Empty while
    /// no main window exists.
    void setHotkeyHandler(std::function<bool(wxKeyEvent&)> handler) {
        hotkeyHandler = std::move(handler);
    }

    int filterEvent(wxEvent& event);

    /// Whether the event type is one of the input types the lock gate applies to.
    static bool isLockedInputType(int eventType);

private:
    const MainWindowLockGate* mainWindowLock = nullptr;
    std::function<bool(wxKeyEvent&)> hotkeyHandler;
};
