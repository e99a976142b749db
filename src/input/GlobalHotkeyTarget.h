#pragma once

/// The receiver of system-wide hotkeys: binds one key combination to a number for one window,
/// which then receives the number whenever the combination is pressed, also while another
/// program has the keyboard focus. The GUI layer implements it for a window over the
/// platform's service; tests use fakes.
///
/// Modifier flags: Alt 1, Control 2, Shift 4 (the toolkit's modifier bits). Key codes are the
/// toolkit's key codes. GUI thread only.
class GlobalHotkeyTarget {
public:
    virtual ~GlobalHotkeyTarget() = default;

    /// False when the combination cannot be bound (another program holds it, the key has no
    /// counterpart on this system, or the service is unavailable).
    virtual bool RegisterHotKey(int number, int modifiers, int keyCode) = 0;
    /// False when the number was not bound.
    virtual bool UnregisterHotKey(int number) = 0;
};
