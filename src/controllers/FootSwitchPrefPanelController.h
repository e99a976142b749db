#pragma once

#include "input/FootSwitch.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/string.h>
#include <wx/weakref.h>

/// The pedal rows of the transcription preference page, as the pedal controller fills them.
/// The page implements it.
class FootSwitchPreferencePage {
public:
    virtual ~FootSwitchPreferencePage() = default;
    /// The connected pedal's name, or the text of "NO_FOOTSWITCH_AVAILABLE".
    virtual void setFSInfoLabel(const wxString& label) = 0;
    /// The buttons the connected pedal defines, as `FootSwitch::FSButton` bits (0: none); the
    /// page shows one row per defined button.
    virtual void setKeys(int definedButtons) = 0;
};

/// Shows the connected pedal on the transcription preference page: its name and the buttons it
/// defines, or "NO_FOOTSWITCH_AVAILABLE" and no buttons, at every connect and disconnect and
/// when the page is handed over.
///
/// Process-wide, created on first use and never destroyed. The pedal is a weak reference and its
/// connection is owned; the page is held through the registration it keeps, so a page or a pedal
/// destroyed first is forgotten. GUI thread only.
class FootSwitchPrefPanelController {
public:
    static FootSwitchPrefPanelController& getInstance();
    virtual ~FootSwitchPrefPanelController() = default;
    FootSwitchPrefPanelController(const FootSwitchPrefPanelController&) = delete;
    FootSwitchPrefPanelController& operator=(const FootSwitchPrefPanelController&) = delete;

    /// Follows the pedal's FS_CONNECT and FS_DISCONNECT (null: none).
    void setFootSwitch(FootSwitch* footSwitch);
    FootSwitch* getFootSwitch() const { return footSwitch.get(); }
    /// The page shows the pedal from now on, at once too. The page keeps the registration: when
    /// it ends (with the page), the controller lets go of the page.
    [[nodiscard]] ObserverRegistration setFootswitchPrefPanel(FootSwitchPreferencePage* page);
    FootSwitchPreferencePage* getPage() const { return page; }

    /// The buttons of the model, as `FootSwitch::FSButton` bits; a button whose report byte
    /// and value are both -1 is not defined.
    static int definedButtons(const FootswitchModel& model);

    SlotResult onFootSwitchConnect(FootSwitchActionSlotData data);

private:
    FootSwitchPrefPanelController() = default;
    void showPedal();

    wxWeakRef<FootSwitch> footSwitch;
    FootSwitchPreferencePage* page = nullptr;
    ScopedConnections connections;
};
