#pragma once

#include <wx/string.h>

/// The pedal rows of the transcription preference page, as the pedal's page controller fills
/// them at every connect and disconnect. The page implements it; the controller holds the page
/// through a registration that the page keeps.
class FootSwitchPreferencePage {
public:
    virtual ~FootSwitchPreferencePage() = default;
    /// The connected pedal's name, or the text of "NO_FOOTSWITCH_AVAILABLE".
    virtual void setFSInfoLabel(const wxString& label) = 0;
    /// The buttons the connected pedal defines, as `FootSwitch::FSButton` bits (0: none); the
    /// page shows one row per defined button.
    virtual void setKeys(int definedButtons) = 0;
};
