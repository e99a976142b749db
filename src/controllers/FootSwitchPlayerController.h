#pragma once

#include "input/FootSwitch.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

class MediaPlayer;

/// The foot pedal on the active media player: each button's function comes from its preference
/// ("FS_LEFT_BUTTON_ACTION" and the others; by default left rewinds, right forwards, middle
/// plays). Play jumps back by the seek interval and plays while its button is held and pauses
/// on release; rewind and forward repeat with growing steps while held; stop stops. Several
/// buttons at once, no button and unknown function texts do nothing.
///
/// Process-wide, created on first use and never destroyed. The pedal is a weak reference and
/// its connection is owned, so a pedal destroyed first is forgotten. GUI thread only.
class FootSwitchPlayerController {
public:
    static FootSwitchPlayerController& getInstance();
    virtual ~FootSwitchPlayerController() = default;
    FootSwitchPlayerController(const FootSwitchPlayerController&) = delete;
    FootSwitchPlayerController& operator=(const FootSwitchPlayerController&) = delete;

    /// Follows the pedal's FS_BUTTON (null: none).
    void setFootSwitch(FootSwitch* footSwitch);
    FootSwitch* getFootSwitch() const { return footSwitch.get(); }

    SlotResult onFootSwitchButton(FootSwitchActionSlotData data);

    /// The function text assigned to a button value; "" for no button or several at once.
    static wxString functionOf(int button);

private:
    FootSwitchPlayerController() = default;
    void apply(FootSwitch& pedal, MediaPlayer& player);

    wxWeakRef<FootSwitch> footSwitch;
    ScopedConnections connections;
};
