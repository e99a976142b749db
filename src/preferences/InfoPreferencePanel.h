#pragma once

#include "preferences/PreferencePanel.h"

/// The page "Info and help": the program's version, the online manual, the support e-mail, and
/// the two resets (the suppressed hints shown again; preferences and hotkeys back to their
/// defaults). It binds no row to a preference; its buttons act in `onButton`. GUI thread only.
class InfoPreferencePanel : public PreferencePanel {
public:
    static constexpr int MANUAL_BUTTON_ID = 232;
    static constexpr int SUPPORT_MAIL_BUTTON_ID = 225;
    static constexpr int HINTS_TO_DEFAULT_BUTTON_ID = 315;
    static constexpr int PREFERENCES_TO_DEFAULT_BUTTON_ID = 316;
    /// How long the status line shows what a reset did.
    static constexpr int STATUS_DURATION_MS = 3000;

    /// Builds the page with its rows; null `prefs`: the user preferences.
    static InfoPreferencePanel* create(wxWindow* parent, PreferenceManager* prefs = nullptr);

    /// The manual's address opens in the browser; the support mail carries only what the mail
    /// composer lets through of this run's log (its end, masked) and is shown to the user before
    /// anything is sent. The preferences' reset asks first (No, Escape and the close box
    /// change nothing); afterwards a box names the settings that were kept. Other ids do
    /// nothing.
    void onButton(wxCommandEvent& event) override;

    /// Removes the hints the user suppressed (and their remembered answers), writes the file
    /// and shows the status text.
    void resetHints();
    /// Every hotkey and every resettable preference back to its default, both files written,
    /// the status text shown; no question asked (the button asks before it calls this).
    void resetPreferences();
    /// The message box that lists the kept settings, over the page's top-level window.
    void showKeptSettings();

private:
    InfoPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
