#pragma once

#include "preferences/PreferencePanel.h"

/// The view page: the space-saving mode, typewriter fonts, fixed page width, the global editor
/// zoom (in steps of 10 from 80 to 180 percent), how many lines of a name the side panels show,
/// the words around a search hit, and the settings of the analysis, which show only while
/// analysis is enabled (the code system's state after opening always shows).
class ViewPreferencePanel : public PreferencePanel {
public:
    /// Builds the page with its rows; null `prefs`: the user preferences. A stored zoom that is
    /// no step is corrected to the nearest one and stored.
    static ViewPreferencePanel* create(wxWindow* parent, PreferenceManager* prefs = nullptr);

private:
    ViewPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
};
