#pragma once

#include "input/HotkeyManager.h"

class wxKeyEvent;

/// The key combination of a toolkit key event (key code, Ctrl, Shift, Alt; the meta key is not
/// looked at). HotkeyManager's key-event overloads are defined beside it, in this library.
KeyPress keyPressOf(const wxKeyEvent& event);
