#pragma once

#include "preferences/PreferencePanel.h"

/// The hotkey page: one capture row for every hotkey the user may change, grouped by where the
/// hotkeys act, the switch that makes the player hotkeys system-wide (only where the hotkey table
/// can grab keys for the whole desktop) and the choice of which of the two fixed copy shortcuts
/// copies with the source reference. Every capture row follows the hotkey table, so a key moved
/// from one row to another shows on both, and leaves the table when it goes.
class HotkeyPreferencePanel : public PreferencePanel {
public:
    /// Builds the page with its rows; null `prefs`: the user preferences. Whether the table
    /// supports system-wide hotkeys is asked once, here.
    static HotkeyPreferencePanel* create(wxWindow* parent, PreferenceManager* prefs = nullptr);

private:
    HotkeyPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
