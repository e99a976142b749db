/*
 * Turns a wxWidgets key event into a KeyPress, so that HotkeyManager's event overloads merely
 * forward to its KeyPress overloads.
 */
#include "inputgui/HotkeyKeyEvents.h"

#include <wx/event.h>

KeyPress keyPressOf(const wxKeyEvent& event) {
    return KeyPress{event.GetKeyCode(), event.ControlDown(), event.ShiftDown(), event.AltDown()};
}

wxString HotkeyManager::getKeyId(const wxKeyEvent& event) const {
    return getKeyId(keyPressOf(event));
}

bool HotkeyManager::isHotkeyEvent(const wxKeyEvent& event, const wxString& id) const {
    return isHotkeyEvent(keyPressOf(event), id);
}
