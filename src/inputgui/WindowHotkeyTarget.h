#pragma once

#include "input/GlobalHotkeyTarget.h"

#include <memory>
#include <set>

#include <wx/event.h>
#include <wx/weakref.h>

class wxWindow;

/// Sent to a window when one of its system-wide hotkeys is pressed; GetInt() is the number the
/// hotkey was registered under (HotkeyManager::getKeyIdFromHotkeyId gives its id).
wxDECLARE_EVENT(KA_EVT_GLOBAL_HOTKEY, wxCommandEvent);

/// System-wide hotkeys of one window over the platform's key grabs: registration binds the
/// combination, and its presses arrive as KA_EVT_GLOBAL_HOTKEY at the window, whichever program
/// has the focus. Without the platform service (no X display, Wayland) every registration fails
/// and isAvailable() is false; the hotkeys then act only while the program has the focus.
///
/// The owner of the window's hotkeys keeps the shared pointer it hands to
/// HotkeyManager::defineGlobalHotkeys; destroying it releases the window's grabs. Events for a
/// window that is gone are dropped. GUI thread only.
class WindowHotkeyTarget : public GlobalHotkeyTarget {
public:
    /// Also tells the hotkey table whether system-wide hotkeys are available.
    static std::shared_ptr<WindowHotkeyTarget> create(wxWindow* window);
    /// Whether the platform offers system-wide hotkeys in this session.
    static bool isAvailable();

    ~WindowHotkeyTarget() override;
    bool RegisterHotKey(int number, int modifiers, int keyCode) override;
    bool UnregisterHotKey(int number) override;

private:
    explicit WindowHotkeyTarget(wxWindow* window);

    wxWeakRef<wxWindow> window;
    std::set<int> numbers;
};
