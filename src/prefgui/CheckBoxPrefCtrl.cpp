/*
 * Ties a check box to one boolean preference in both directions. Clicks on the box or on its label
 * end in the same write routine, which may ask for confirmation first. Notices from the store
 * bring the box back in line through wantedState. The constructor's registration with the store is
 * paired with the destructor's deregistration.
 */
#include "prefgui/CheckBoxPrefCtrl.h"

#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "gui/GuiSizes.h"
#include "prefs/PreferenceManager.h"

#include <wx/sizer.h>

CheckBoxPrefCtrl::CheckBoxPrefCtrl(wxWindow* parent, int id, const wxString& labelText,
                                   PreferenceManager* store, const wxString& prefKey,
                                   const wxString& questionText, bool invert)
    : PrefCtrl(parent, id, labelText, store, prefKey), question(questionText), inverted(invert) {
    checkBox = new KaCheckBox(this, id, wxString());
    checkBox->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    grid->Add(checkBox, 0);
    checkBox->setChecked(wantedState());
    Bind(wxEVT_CHECKBOX, &CheckBoxPrefCtrl::onBoxClick, this, id);
    label->Bind(wxEVT_LEFT_DOWN, &CheckBoxPrefCtrl::onLabelClick, this);
    if (prefs && !key.empty())
        prefs->registerObserver(this, key);
}

CheckBoxPrefCtrl::~CheckBoxPrefCtrl() {
    // The label comes from the base class, which is destroyed after this part, so its handler must
    // be removed first.
    label->Unbind(wxEVT_LEFT_DOWN, &CheckBoxPrefCtrl::onLabelClick, this);
    if (prefs)
        prefs->deregisterObserver(this);
}

bool CheckBoxPrefCtrl::wantedState() const {
    // Without a store or key the value counts as false, so an inverted box then shows checked.
    const bool stored = prefs && !key.empty() && prefs->GetPrefBool(key);
    return inverted ? !stored : stored;
}

wxWindow* CheckBoxPrefCtrl::getFocusObject() {
    return checkBox->getFocusObject();
}

void CheckBoxPrefCtrl::onBoxClick(wxCommandEvent& event) {
    updatePreferenceFromCurrentCheckState();
    event.Skip();
}

void CheckBoxPrefCtrl::onLabelClick(wxMouseEvent& event) {
    if (checkBox->IsEnabled()) {
        // A click on the label does not change the box by itself, so it is toggled here before the
        // write routine reads it.
        checkBox->setChecked(!checkBox->isChecked());
        updatePreferenceFromCurrentCheckState();
    }
    event.Skip();
}

void CheckBoxPrefCtrl::updatePreferenceFromCurrentCheckState() {
    if (!checkBox || !prefs || key.empty())
        return;
    const bool checked = checkBox->isChecked();
    if (!question.empty() && checked &&
        !MessageDlg::askIfYes(KaDialogBase::resolveDialogParent(this), question)) {
        checkBox->setChecked(false);
        return;
    }
    // With inversion, a checked box stores false, and wantedState turns that false back into
    // checked.
    prefs->ChangePref(key, inverted ? !checked : checked);
}

void CheckBoxPrefCtrl::onPreferenceEvent(wxString, PreferenceEventType type) {
    switch (type) {
    case PREFERENCE_CHANGED:
        // After a write from this control the box already matches, so it is not set again.
        if (checkBox->isChecked() != wantedState())
            checkBox->setChecked(wantedState());
        break;
    case PREFERENCE_DISABLED:
    case PREFERENCE_ENABLED:
        showPrefEnabled(checkBox, type == PREFERENCE_ENABLED);
        break;
    case PREFERENCE_REMOVED:
        break;
    }
}
