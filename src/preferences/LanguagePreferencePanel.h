#pragma once

#include "preferences/PreferencePanel.h"

/// The page on which the user picks the language of the user interface: one drop-down bound to
/// "LANGUAGE" with the languages in their own names. The new language applies at the next start;
/// every change of the preference, the page's own or one made elsewhere, says so once.
class LanguagePreferencePanel : public PreferencePanel {
public:
    /// Builds the page with its rows; null `prefs`: the user preferences.
    static LanguagePreferencePanel* create(wxWindow* parent, PreferenceManager* prefs = nullptr);
    ~LanguagePreferencePanel() override;

private:
    LanguagePreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
