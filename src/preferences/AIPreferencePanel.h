#pragma once

#include "preferences/PreferencePanel.h"

/// The page of the AI functions: one check box that switches them off ("AI_ENABLED" stored
/// inverted). The heading shows the word AI in the AI colour.
class AIPreferencePanel : public PreferencePanel {
public:
    /// Builds the page with its rows; null `prefs`: the user preferences.
    static AIPreferencePanel* create(wxWindow* parent, PreferenceManager* prefs = nullptr);

private:
    AIPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
