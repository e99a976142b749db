#pragma once

#include "input/FootSwitch.h"
#include "prefgui/FootSwitchPreferencePage.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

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
