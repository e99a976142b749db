#pragma once

// A key press as the application's event filter hands it to the global key catchers.

#include "gui/GlobalEventManager.h"

#include <wx/event.h>

namespace katest {

/// A key-down event through the catchers; true when it went on to the focused window.
inline bool pressKeyThroughCatchers(int keyCode, bool ctrl = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.m_controlDown = ctrl;
    return GlobalEventManager::handleEvent(event);
}

} // namespace katest
