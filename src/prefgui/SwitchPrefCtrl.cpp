/*
 * Shows a yes/no preference as a painted switch. Clicks on the switch and on the label both lead
 * to toggle, which changes only the store; the picture follows when the store notifies and
 * onPreferenceEvent calls updateSwitch. The connections are made at the end of construction, when
 * the label and the switch window exist, and are released in the destructor.
 */
#include "prefgui/SwitchPrefCtrl.h"

#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/Styles.h"
#include "pgf/PaintedSwitch.h"
#include "pgf/wxPGFComponent.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

SwitchPrefCtrl::SwitchPrefCtrl(wxWindow* parent, int id, const wxString& labelText,
                               PreferenceManager* store, const wxString& prefKey, Theme theme)
    : PrefCtrl(parent, id, labelText, store, prefKey) {
    setLabelFont(FontName::PREFERENCE_LABEL);
    paintedSwitch = new PaintedSwitch(theme);
    paintedSwitch->setLeftText(uiText("ON"));
    paintedSwitch->setRightText(uiText("OFF"));
    paintedSwitch->setParentColour(GetBackgroundColour());
    paintedSwitch->getStyles()->setScaledPaddingLeft(BaseSize<int>(0));
    paintedSwitch->getStyles()->setScaledPaddingRight(BaseSize<int>(0));
    focusObject = wxPGFComponent::create(this, wxID_ANY, paintedSwitch);
    updateSwitch();
    grid->Add(focusObject, 0, wxALIGN_CENTER_VERTICAL);
    label->Show(!labelText.empty());
    connectComponents();
}

SwitchPrefCtrl::~SwitchPrefCtrl() {
    // The label and the switch window are children, which wxWidgets deletes in the base class
    // destructor, so both still exist here.
    disconnectComponents();
}

void SwitchPrefCtrl::connectComponents() {
    if (prefs && !key.empty())
        prefs->registerObserver(this, key);
    connections += focusObject->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                      &SwitchPrefCtrl::onSwitch, this);
    label->Bind(wxEVT_LEFT_DOWN, &SwitchPrefCtrl::onClick, this);
}

void SwitchPrefCtrl::disconnectComponents() {
    if (prefs)
        prefs->deregisterObserver(this);
    connections.clear();
    label->Unbind(wxEVT_LEFT_DOWN, &SwitchPrefCtrl::onClick, this);
}

void SwitchPrefCtrl::updateSwitch() {
    // Without a store or a key the switch shows off.
    paintedSwitch->setSelected(prefs && !key.empty() && prefs->GetPrefBool(key));
    if (focusObject)
        focusObject->Refresh();
}

// The new value is the opposite of what is shown, not of a fresh read. With the switch off, this
// writes true and leaves the picture alone until updateSwitch runs.
void SwitchPrefCtrl::toggle() {
    if (prefs && !key.empty())
        prefs->ChangePref(key, !paintedSwitch->isSelected());
}

wxWindow* SwitchPrefCtrl::getFocusObject() {
    return focusObject;
}

void SwitchPrefCtrl::updateSizes() {
    if (focusObject)
        focusObject->updatePPI();
    else
        PrefCtrl::updateSizes(); // construction: the gap of this scale
}

SlotResult SwitchPrefCtrl::onSwitch(KaCanvasActionSlotData) {
    toggle();
    return SlotResult::NEXT_SLOT;
}

// The event is not skipped, so wxWidgets treats the click as handled.
void SwitchPrefCtrl::onClick(wxMouseEvent&) {
    toggle();
}

void SwitchPrefCtrl::onPreferenceEvent(wxString, PreferenceEventType) {
    updateSwitch();
}
