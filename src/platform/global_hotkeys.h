#pragma once

#include <memory>
#include <vector>

/// System-wide key grabs: binds a key combination to a number so that its presses reach the
/// program whichever window of whichever program has the keyboard focus. On Linux this is an X11
/// passive grab on the root window (with the Num Lock and Caps Lock variants); a combination that
/// another client grabbed first cannot be bound.
///
/// Modifier flags: Alt 1, Control 2, Shift 4; key codes are the toolkit's key codes. One thread
/// uses an instance (the GUI thread).
class GlobalHotkeyGrabber {
public:
    /// Null when the system offers no system-wide hotkeys: no X display, or a Wayland session
    /// (there an X grab would only see keys typed into X programs).
    static std::unique_ptr<GlobalHotkeyGrabber> create();

    virtual ~GlobalHotkeyGrabber() = default;
    /// False when the key has no counterpart on this keyboard or another client holds the
    /// combination. A number bound already is released first.
    virtual bool grab(int number, int modifiers, int keyCode) = 0;
    /// False when the number was not bound.
    virtual bool ungrab(int number) = 0;
    /// The numbers of the presses that arrived since the last call, in order; never waits.
    virtual std::vector<int> takePressed() = 0;
    /// A descriptor that becomes readable when presses may have arrived.
    virtual int fileDescriptor() const = 0;
};
