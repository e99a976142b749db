/*
 * Puts check boxes into the save dialogs and keeps them in step with stored preferences.
 * AddCustomControls creates the boxes from the current preferences and stores their pointers,
 * which TransferDataFromCustomControls later dereferences, so it must run first. Both steps need
 * mainPrefs to be set.
 */
#include "filedialogs/ExportOptionsHook.h"

#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

void ExportOptionsHook::AddCustomControls(wxFileDialogCustomize& customizer) {
    withTimestamps = customizer.AddCheckBox(uiText("EXPORT_TEXT_WITH_TIMESTAMPS"));
    withTimestamps->SetValue(mainPrefs->GetPrefBool(PREFID_EXPORT_WITH_TIMESTAMPS));
    withParagraphNumbers = customizer.AddCheckBox(uiText("EXPORT_TEXT_WITH_PARA_NUMBERS"));
    withParagraphNumbers->SetValue(mainPrefs->GetPrefBool(PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS));
}

// The toolkit calls this while the accepted dialog's controls still exist; the pointers must not
// be used once it is gone.
void ExportOptionsHook::TransferDataFromCustomControls() {
    mainPrefs->ChangePref(PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS, withParagraphNumbers->GetValue());
    mainPrefs->ChangePref(PREFID_EXPORT_WITH_TIMESTAMPS, withTimestamps->GetValue());
}

void SrtExportOptionsHook::AddCustomControls(wxFileDialogCustomize& customizer) {
    withPersonLabels = customizer.AddCheckBox(uiText("SRT_EXPORT_WITH_PERSON_LABELS_SHORT"));
    withPersonLabels->SetValue(mainPrefs->GetPrefBool(PREFID_SRT_EXPORT_WITH_PERSON_LABELS));
    splitLongParagraphs = customizer.AddCheckBox(uiText("SRT_EXPORT_SPLIT_LONG_PARAGRAPHS_SHORT"));
    splitLongParagraphs->SetValue(mainPrefs->GetPrefBool(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS));
}

void SrtExportOptionsHook::TransferDataFromCustomControls() {
    mainPrefs->ChangePref(PREFID_SRT_EXPORT_WITH_PERSON_LABELS, withPersonLabels->GetValue());
    mainPrefs->ChangePref(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS, splitLongParagraphs->GetValue());
}
