/*
 * Fills a page with a version row and four buttons and turns each button's id into an action in
 * `onButton`. The two resets change the store that `getPrefs` returns, save it straight away and
 * then report in the status line. The larger reset runs in a fixed order: question, reset, then
 * the box naming what was kept.
 */
#include "preferences/InfoPreferencePanel.h"

#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "gui/GuiSizes.h"
#include "input/HotkeyManager.h"
#include "lifecycle/Mail.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"
#include "utils/Version.h"

#include <wx/event.h>
#include <wx/log.h>

// The page is a child window of `parent`, which destroys it; the caller must not delete the
// returned pointer.
InfoPreferencePanel* InfoPreferencePanel::create(wxWindow* parent, PreferenceManager* prefs) {
    auto* page = new InfoPreferencePanel(parent, prefs);
    page->addCategory(-1, "PREF_CAT_INFO", wxNullColour);
    page->addInfo(-1, "INFO_LABEL_VERSION", wxString::FromUTF8(VERSION));
    page->addButton(MANUAL_BUTTON_ID, "PREF_MANUAL");
    page->addButton(SUPPORT_MAIL_BUTTON_ID, "HELP_PER_MAIL");
    page->addButton(HINTS_TO_DEFAULT_BUTTON_ID, "HINTS_TO_DEFAULT");
    page->addButton(PREFERENCES_TO_DEFAULT_BUTTON_ID, "PREFERENCES_TO_DEFAULT");
    return page;
}

InfoPreferencePanel::InfoPreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}

void InfoPreferencePanel::onButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case MANUAL_BUTTON_ID:
        // Each language's table holds the manual's address in that language.
        LinkLauncher::get().openLink(uiText("MANUAL_LINK").utf8_string());
        break;
    case SUPPORT_MAIL_BUTTON_ID:
        // A log that cannot be read leaves the mail without it (the composer says so).
        Mail::createSupportMail(LogManager::getInstance().getLogFilePath());
        break;
    case HINTS_TO_DEFAULT_BUTTON_ID:
        resetHints();
        break;
    case PREFERENCES_TO_DEFAULT_BUTTON_ID:
        // Every hotkey and most settings, the remembered login among them, cannot be had back:
        // the user confirms first.
        if (!MessageDlg::askIfYes(KaDialogBase::resolveDialogParent(this),
                                  uiText("PREFERENCES_TO_DEFAULT_QUESTION")))
            return;
        // Reached after a yes; a no has left the method above, so neither the reset nor the box
        // below runs.
        resetPreferences();
        showKeptSettings();
        break;
    default:
        break;
    }
}

void InfoPreferencePanel::resetHints() {
    PreferenceManager* prefs = getPrefs();
    prefs->RemoveAllFromRemoveList();
    // Writes the change out now instead of leaving it to some later save.
    prefs->Save();
    StatusDisplay::get().setStatusText(uiText("HINTS_TO_DEFAULT_STATUS"), STATUS_DURATION_MS, -1);
}

void InfoPreferencePanel::resetPreferences() {
    // Without a hotkey manager this part is skipped and the preferences are still reset.
    if (HotkeyManager* hotkeys = HotkeyManager::getInstance()) {
        hotkeys->resetToDefaultKeys();
        hotkeys->save();
    }
    PreferenceManager* prefs = getPrefs();
    prefs->ResetAll();
    prefs->Save();
    wxLogMessage("Preferences and hotkeys set back to their defaults");
    StatusDisplay::get().setStatusText(uiText("PREFERENCES_TO_DEFAULT_STATUS"), STATUS_DURATION_MS,
                                       -1);
}

void InfoPreferencePanel::showKeptSettings() {
    MessageDlg box(KaDialogBase::resolveDialogParent(this), uiText("RESET_SETTINGS"),
                   MessageDlg::OK);
    // This list is kept by hand: nothing here asks the store which settings survived `ResetAll`,
    // so a change to what the reset spares needs a change here too.
    for (const char* key :
         {"PREF_TEXT_AS_MONO", "PREF_COMMENT_AS_MONO", "PREF_TEXT_IN_FIXED_WIDTH", "AUTOSAVE_DIR"})
        box.addLabel(uiText(key), ZERO_BASE, true);
    // An empty hint key: this box cannot be silenced.
    box.open(wxString());
}
