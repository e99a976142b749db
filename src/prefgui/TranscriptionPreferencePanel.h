#pragma once

#include "prefgui/FootSwitchPreferencePage.h"
#include "utils/ObserverRegistration.h"

#include <wx/panel.h>

#include <array>

class DropDownPrefCtrl;
class KaExtendedLabel;
class PreferenceManager;

/// The transcription page of the preference dialog with its foot-switch section: the connected
/// pedal's name (the value label with window id 306) and one drop-down per pedal button that
/// assigns the button's function ("FS_LEFT_BUTTON_ACTION" and the other three preferences).
/// Only the rows of the buttons the connected pedal defines are shown; without a pedal none.
///
/// The pedal's page controller fills the section; the page keeps the controller's
/// registration (`keepPedalRegistration`), so the controller forgets the page when it goes.
/// The store is not owned and outlives the page. GUI thread only.
class TranscriptionPreferencePanel : public wxPanel, public FootSwitchPreferencePage {
public:
    /// The pedal's buttons in the order of their rows: left, right, middle, fourth.
    static constexpr int BUTTON_ROWS = 4;
    static constexpr int FOOTSWITCH_INFO_ID = 306;

    /// Builds the page with its rows; the section starts without a pedal.
    static TranscriptionPreferencePanel* create(wxWindow* parent, PreferenceManager* prefs);
    ~TranscriptionPreferencePanel() override;

    void setFSInfoLabel(const wxString& label) override;
    void setKeys(int definedButtons) override;
    /// Keeps the registration under which the pedal's page controller holds this page.
    void keepPedalRegistration(ObserverRegistration registration);

    KaExtendedLabel* getFSInfoLabel() const { return fsInfoLabel; }
    /// The drop-down of a button row (0 left, 1 right, 2 middle, 3 fourth).
    DropDownPrefCtrl* getButtonCtrl(int row) const { return buttonCtrls.at(row); }

private:
    TranscriptionPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
    void addFootSwitchSection();

    PreferenceManager* prefs;
    KaExtendedLabel* fsInfoLabel = nullptr;
    std::array<DropDownPrefCtrl*, BUTTON_ROWS> buttonCtrls{};
    ObserverRegistration pedalRegistration;
};
