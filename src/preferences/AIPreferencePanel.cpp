/*
 * Builds the preference page for the AI functions in two steps, constructing the panel and then
 * adding a coloured heading and a single inverted check box.
 */
#include "preferences/AIPreferencePanel.h"

#include "gui/GuiColours.h"
#include "utils/PrefIds.h"

AIPreferencePanel* AIPreferencePanel::create(wxWindow* parent, PreferenceManager* prefs) {
    auto* page = new AIPreferencePanel(parent, prefs);
    page->addCategory(-1, "PREF_AI_FUNCTIONS", AI_WORD_CLR);
    page->addCheckBox(-1, "PREF_AI_DISABLE", PREFID_AI_ENABLED, wxString(), true);
    return page;
}

AIPreferencePanel::AIPreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}
