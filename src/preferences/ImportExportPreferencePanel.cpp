/*
 * Builds the import and export page and ties the two subtitle limits to the switch for splitting
 * long paragraphs. `create` adds the controls, registers the page as an observer of that switch
 * and sets the limits' first state. Later changes arrive in `onPreferenceEvent`, which leads to
 * `updateSrtSplitOptionControls`. The limits are enabled and disabled through the preference store
 * and not through the combo boxes. The destructor ends the registration.
 */
#include "preferences/ImportExportPreferencePanel.h"

#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include <initializer_list>

namespace {

/// The options of a limit: the title from the language's format text with the number, the
/// bare number as the stored value.
DropDownPrefCtrl::Choices limitOptions(const char* formatKey, std::initializer_list<int> values) {
    // Looked up once, then copied for each value, because `Replace` changes the string it works
    // on.
    const wxString format = uiText(formatKey);
    DropDownPrefCtrl::Choices options;
    for (int value : values) {
        // The format text comes from a translation table: only its "%d" is filled in, so a
        // table that holds another conversion cannot make the formatting read past its argument.
        wxString title = format;
        // The final `false` replaces only the first "%d". With the text "%d characters" and the
        // value 40 the title becomes "40 characters" and the stored value "40"; a text without
        // "%d" gives every option the same title.
        title.Replace("%d", wxString::Format("%d", value), false);
        options.emplace_back(title, wxString::Format("%d", value));
    }
    return options;
}

} // namespace

ImportExportPreferencePanel* ImportExportPreferencePanel::create(wxWindow* parent,
                                                                 PreferenceManager* prefs) {
    auto* page = new ImportExportPreferencePanel(parent, prefs);
    page->addCategory(-1, "IMPORT_AND_EXPORT_LABEL", wxNullColour);
    page->addSubCategory(-1, "IMPORT_TEXT");
    page->addCheckBox(-1, "PERSON_DETECTION_IMPORT", PREFID_PERSON_DETECTION_IMPORT, wxString(),
                      false);
    page->addSubCategory(-1, "EXPORT_TEXT");
    page->addCheckBox(-1, "EXPORT_TEXT_WITH_TIMESTAMPS", PREFID_EXPORT_WITH_TIMESTAMPS, wxString(),
                      false);
    page->addCheckBox(-1, "EXPORT_TEXT_WITH_PARA_NUMBERS", PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS,
                      wxString(), false);
    page->addSubCategory(-1, "EXPORT_TEXT_SRT_TITLE");
    page->addCheckBox(-1, "SRT_EXPORT_WITH_PERSON_LABELS", PREFID_SRT_EXPORT_WITH_PERSON_LABELS,
                      wxString(), false)
        ->SetToolTip(uiText("SRT_EXPORT_WITH_PERSON_LABELS_TOOLTIP"));
    page->addCheckBox(-1, "SRT_EXPORT_SPLIT_LONG_PARAGRAPHS",
                      PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS, wxString(), false)
        ->SetToolTip(uiText("SRT_EXPORT_SPLIT_LONG_PARAGRAPHS_TOOLTIP"));
    // The limits are offered as fixed steps, so no free input has to be checked for range here.
    page->addCombo(-1, "SRT_EXPORT_MAX_CUE_CHARS", PREFID_SRT_EXPORT_MAX_CUE_CHARS,
                   limitOptions("SRT_EXPORT_CHARS_OPTION", {40, 60, 80, 100, 120}))
        ->SetToolTip(uiText("SRT_EXPORT_MAX_CUE_CHARS_TOOLTIP"));
    page->addCombo(-1, "SRT_EXPORT_MAX_CUE_DURATION_SECONDS",
                   PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS,
                   limitOptions("SRT_EXPORT_SECONDS_OPTION", {3, 4, 6, 8, 10}))
        ->SetToolTip(uiText("SRT_EXPORT_MAX_CUE_DURATION_SECONDS_TOOLTIP"));
    // Behind the split box's own registration, so the box shows a change before the limits
    // follow it.
    page->getPrefs()->registerObserver(page, PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS);
    // The observer hears only of changes, so the state that the stored value calls for at opening
    // has to be set once by hand.
    page->updateSrtSplitOptionControls();
    return page;
}

ImportExportPreferencePanel::ImportExportPreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}

// Uses the same key as the registration in `create`. Without this call the store would keep a
// pointer to the destroyed page and notify it at the next change.
ImportExportPreferencePanel::~ImportExportPreferencePanel() {
    getPrefs()->deregisterObserver(this, PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS);
}

// Reads the switch from the store each time and sets both limits alike, so it can be called at any
// time and repeated without harm. Only their availability changes; no value is written here.
void ImportExportPreferencePanel::updateSrtSplitOptionControls() {
    PreferenceManager* store = getPrefs();
    if (store->GetPrefBool(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS)) {
        store->Enable(PREFID_SRT_EXPORT_MAX_CUE_CHARS);
        store->Enable(PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS);
    } else {
        store->Disable(PREFID_SRT_EXPORT_MAX_CUE_CHARS);
        store->Disable(PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS);
    }
}

void ImportExportPreferencePanel::onPreferenceEvent(wxString key, PreferenceEventType type) {
    // Just a change of the split switch is handled here, and it ends here. Other event types for
    // the same key, and all events for other keys, go on to the base class.
    if (key == PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS && type == PREFERENCE_CHANGED) {
        updateSrtSplitOptionControls();
        return;
    }
    PreferencePanel::onPreferenceEvent(key, type);
}
