#include "preferences/AutosavePreferencePanel.h"

#include "prefs/PreferenceManager.h"
#include "uihooks/LinkLauncher.h"
#include "utils/PrefIds.h"

#include <wx/event.h>

AutosavePreferencePanel* AutosavePreferencePanel::create(wxWindow* parent,
                                                         PreferenceManager* prefs) {
    auto* page = new AutosavePreferencePanel(parent, prefs);
    page->addCategory(-1, "AUTOSAVE", wxNullColour);
    // Minutes, without the unit: the row's label names it.
    DropDownPrefCtrl::Choices intervals = {{"1", "1"}, {"2", "2"}, {"5", "5"}};
    for (int minutes = 10; minutes <= 60; minutes += 10) {
        const wxString text = wxString::Format("%i", minutes);
        intervals.emplace_back(text, text);
    }
    page->addCombo(-1, "AUTOSAVE_INTERVAL", PREFID_AUTOSAVE_TIME, intervals);
    page->addFile(FOLDER_ROW_ID, "AUTOSAVE_LOCATION", PREFID_AUTOSAVE_DIR);
    page->addButton(SHOW_FOLDER_BUTTON_ID, "TO_AUTOSAVE_DIR");
    return page;
}

AutosavePreferencePanel::AutosavePreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}

void AutosavePreferencePanel::onButton(wxCommandEvent& event) {
    if (event.GetId() != SHOW_FOLDER_BUTTON_ID)
        return;
    // The stored text is never pasted into an address: the launcher checks that it names an
    // existing local folder and builds the file URL itself.
    LinkLauncher::get().openFolder(getPrefs()->GetPref(PREFID_AUTOSAVE_DIR).utf8_string());
}
