#pragma once

#include "gui/GlobalEventFilter.h"
#include "uihooks/MainWindowLock.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

/// A lock taken by GUI code that keeps input away from the main window while its work runs;
/// the exempt window (a modal dialog, a searching panel) stays usable. Owned by the code that
/// locks, usually a local variable. The exempt window is held weakly: a destroyed window simply
/// reads as none.
class MainLocker {
public:
    explicit MainLocker(wxWindow* exempt = nullptr) : exempt(exempt) {}
    wxWindow* getExemptWindow() const { return exempt.get(); }

private:
    wxWeakRef<wxWindow> exempt;
};

/// The main window's list of locks, in the order they were added. It is the core's
/// MainWindowLock (locks keyed by any pointer, without exempt window) and the event filter's
/// gate. GUI thread only.
class MainWindowLocks : public MainWindowLock, public MainWindowLockGate {
public:
    /// The window whose tree the locks protect (held weakly); without one nothing is blocked.
    void setMainWindow(wxWindow* window) { mainWindow = window; }

    void addLock(MainLocker* locker);
    /// Removes every entry of the locker; the others keep their order.
    void removeLock(MainLocker* locker);
    void addLock(const void* key) override;
    void removeLock(const void* key) override;

    bool isLocked() const override { return !locks.empty(); }
    /// The exempt window of the newest lock (null when it has none or it is gone).
    wxWindow* getLockException() const override;
    /// True when the target lies in the main window's tree, outside the newest lock's exempt
    /// window; false without target, without lock or when the newest lock exempts no window.
    bool blockEventsFor(const wxWindow* window) const override;

    std::size_t countLocks() const { return locks.size(); }

private:
    struct Entry {
        const void* key;
        const MainLocker* locker;
    };
    std::vector<Entry> locks;
    wxWeakRef<wxWindow> mainWindow;
};
