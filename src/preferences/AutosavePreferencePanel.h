#pragma once

#include "preferences/PreferencePanel.h"

/// The autosave page: how often the open project is saved as a backup copy, where the copies
/// go, and a button that shows that folder in the desktop's file manager.
class AutosavePreferencePanel : public PreferencePanel {
public:
    /// The window ids of the folder row and of the button that opens the folder.
    static constexpr int FOLDER_ROW_ID = 122;
    static constexpr int SHOW_FOLDER_BUTTON_ID = 121;

    /// Builds the page with its rows; null `prefs`: the user preferences.
    static AutosavePreferencePanel* create(wxWindow* parent, PreferenceManager* prefs = nullptr);

    /// The folder button hands the stored folder to the launcher, which opens it only when it
    /// is an existing absolute folder; the page itself reports nothing either way.
    void onButton(wxCommandEvent& event) override;

private:
    AutosavePreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
