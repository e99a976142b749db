#include "prefgui/PathPrefCtrl.h"

#include "controls/KaButton.h"
#include "controls/KaLabel.h"
#include "dialogs/KaDialogBase.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Themeable.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <algorithm>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace {

wxString askWithToolkitChooser(const wxString& message, const wxString& start) {
    return wxDirSelector(message, start, wxDD_DEFAULT_STYLE, wxDefaultPosition, nullptr);
}

} // namespace

PathPrefCtrl::PathPrefCtrl(wxWindow* parent, int id, const wxString& labelText,
                           PreferenceManager* store, const wxString& prefKey,
                           FolderChooser folderChooser)
    : PrefCtrl(parent, id, labelText, store, prefKey),
      chooser(folderChooser ? std::move(folderChooser) : FolderChooser(askWithToolkitChooser)) {
    pathLabel = new KaLabel(this, labelText, true);
    pathLabel->setFont(FontName::PREFERENCE_VALUE);
    pathLabel->SetForegroundColour(LABEL_CLR);
    pathLabel->SetBackgroundColour(*wxWHITE);
    if (prefs && !key.empty())
        showPath(prefs->GetPref(key));
    button =
        KaButton::createLabelButton(this, CHANGE_BUTTON_ID, uiText("CHANGE"), Theme::LIGHT_BUTTON);
    button->getStyles()->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    button->updatePPI();
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(column->Add(pathLabel, 0, wxEXPAND | wxBOTTOM), BaseSize<int>(9));
    column->Add(button, 0, wxEXPAND);
    grid->Add(column, 0, wxEXPAND);
    Bind(wxEVT_BUTTON, &PathPrefCtrl::onDataUpdated, this, CHANGE_BUTTON_ID);
    if (prefs && !key.empty())
        prefs->registerObserver(this, key);
    updatePPI();
}

PathPrefCtrl::~PathPrefCtrl() {
    if (prefs)
        prefs->deregisterObserver(this);
}

void PathPrefCtrl::showPath(const wxString& path) {
    pathLabel->setUserText(path);
    pathLabel->SetToolTip(path);
}

void PathPrefCtrl::onDataUpdated(wxCommandEvent& event) {
    if (!pathLabel || !button || !prefs || key.empty() || event.GetId() != CHANGE_BUTTON_ID)
        return;
    // The chooser runs a nested loop in which the page may go: what the choice needs is kept
    // here, and the control is only touched again while it lives.
    PreferenceManager* store = prefs;
    const wxString prefKey = key;
    const FolderChooser ask = chooser;
    wxWeakRef<PathPrefCtrl> alive(this);
    wxString chosen;
    {
        LockAutoCloseOnClick keepDialogOpen(PREFERENCE_DIALOG_ID);
        chosen = ask(uiText("SELECT_DIRECTORY"), store->GetPref(prefKey));
    }
    if (chosen.empty() || !alive)
        return;
    // The label follows the store's notice: a path the store refuses (one with a line break)
    // is not shown as if it were kept.
    store->ChangePref(prefKey, chosen);
    Layout();
}

void PathPrefCtrl::onPreferenceEvent(wxString, PreferenceEventType type) {
    switch (type) {
    case PREFERENCE_CHANGED:
    case PREFERENCE_REMOVED:
        showPath(prefs->GetPref(key));
        Layout();
        break;
    case PREFERENCE_DISABLED:
    case PREFERENCE_ENABLED:
        showPrefEnabled(button, type == PREFERENCE_ENABLED);
        break;
    }
}

void PathPrefCtrl::onSize(wxSizeEvent& event) {
    // Narrower than the gap (a page laid out while its dialog is still hidden): no width, never
    // a negative one, which the toolkit refuses.
    if (pathLabel)
        pathLabel->setMaxWidth(std::max(0, (GetClientSize().GetWidth() - getGap()) / 2));
    event.Skip();
}

wxWindow* PathPrefCtrl::getFocusObject() {
    return button;
}
