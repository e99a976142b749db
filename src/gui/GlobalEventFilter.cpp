#include "gui/GlobalEventFilter.h"

#include "gui/DragClipboard.h"
#include "gui/GlobalEventManager.h"

#include <wx/event.h>
#include <wx/log.h>
#include <wx/window.h>

bool GlobalEventFilter::isLockedInputType(int type) {
    static const wxEventType types[] = {wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,       wxEVT_MIDDLE_DOWN,
                                        wxEVT_MIDDLE_UP,   wxEVT_RIGHT_DOWN,    wxEVT_RIGHT_UP,
                                        wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK,
                                        wxEVT_CHAR,        wxEVT_KEY_DOWN,      wxEVT_KEY_UP,
                                        wxEVT_CLOSE_WINDOW};
    for (wxEventType t : types)
        if (t == type)
            return true;
    return false;
}

int GlobalEventFilter::filterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();

    // 1. Lock gate: while the main window is locked, input never reaches the later steps.
    if (mainWindowLock && mainWindowLock->isLocked() && isLockedInputType(type)) {
        const auto* window = dynamic_cast<const wxWindow*>(event.GetEventObject());
        const bool dropped =
            mainWindowLock->blockEventsFor(window) ||
            !GlobalEventManager::handleEvent(event, mainWindowLock->getLockException());
        // A close the lock swallows is told: the user asked the window to go and it stays.
        if (dropped && type == wxEVT_CLOSE_WINDOW)
            wxLogMessage("Main-window lock: the close of window \"%s\" was dropped while a "
                         "dialog holds the lock",
                         window ? window->GetName() : wxString("(none)"));
        return dropped ? Event_Processed : Event_Skip;
    }

    // 2. Global catchers.
    if (!GlobalEventManager::handleEvent(event, nullptr))
        return Event_Processed;

    // 3. Application hotkeys.
    if (type == wxEVT_KEY_DOWN && hotkeyHandler) {
        if (hotkeyHandler(static_cast<wxKeyEvent&>(event)))
            return Event_Processed;
    }

    // 4. Drag clipboard; the button event is still dispatched.
    if (type == wxEVT_LEFT_DOWN) {
        if (DragClipboard::getDragObject())
            DragClipboard::clear();
    } else if (type == wxEVT_LEFT_UP) {
        DragClipboard::stopDrag();
    }
    return Event_Skip;
}
