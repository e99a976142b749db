#include "preferences/LanguagePreferencePanel.h"

#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

LanguagePreferencePanel* LanguagePreferencePanel::create(wxWindow* parent,
                                                         PreferenceManager* prefs) {
    auto* page = new LanguagePreferencePanel(parent, prefs);
    page->addCategory(-1, "LANGUAGE", wxNullColour);
    // The languages in their own names, in the order users know from the program, not by id.
    const DropDownPrefCtrl::Choices languages = {
        {LANGLABEL_DE, LANGID_DE}, {LANGLABEL_EN, LANGID_EN}, {LANGLABEL_FR, LANGID_FR},
        {LANGLABEL_ES, LANGID_ES}, {LANGLABEL_PT, LANGID_PT}, {LANGLABEL_TR, LANGID_TR},
    };
    page->addCombo(-1, "LANGUAGE", PREFID_LANGUAGE, languages);
    page->getPrefs()->registerObserver(page, PREFID_LANGUAGE);
    return page;
}

LanguagePreferencePanel::LanguagePreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}

LanguagePreferencePanel::~LanguagePreferencePanel() {
    // Before the base part goes: a change arriving now must not reach a half-destroyed page.
    getPrefs()->deregisterObserver(this, PREFID_LANGUAGE);
}
