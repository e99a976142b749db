#pragma once

#include "preferences/PreferencePanel.h"
#include "prefgui/FootSwitchPreferencePage.h"
#include "utils/ObserverRegistration.h"
#include "utils/Timestamp.h"

#include <wx/weakref.h>

#include <array>

class AutomaticFunctionsInfos;
class DropDownPrefCtrl;
class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class PreferenceManager;

/// The transcription page of the preference dialog: where Enter puts a time stamp, the time stamp
/// notation, video playback, the functions of the foot pedal's buttons and the comment of texts
/// taken over from automatic transcription.
///
/// The notation is checked on every keystroke (an error line under the field, a preview of a
/// sample time) and stored only when a valid notation is committed: Enter, the focus leaving
/// the field after an edit, or the reset button. The field follows "TIMESTAMP_FORMAT" when it
/// changes elsewhere.
///
/// The foot-switch section shows the connected pedal's name (the value label with window id
/// 306) and one drop-down per button the pedal defines. The pedal's page controller fills it;
/// the page keeps the controller's registration (`keepPedalRegistration`), so the controller
/// forgets the page when it goes. GUI thread only.
class TranscriptionPreferencePanel : public PreferencePanel, public FootSwitchPreferencePage {
public:
    /// The pedal's buttons in the order of their rows: left, right, middle, fourth.
    static constexpr int BUTTON_ROWS = 4;
    static constexpr int FOOTSWITCH_INFO_ID = 306;

    /// Builds the page with its rows; null `prefs`: the user preferences. The section starts
    /// without a pedal.
    static TranscriptionPreferencePanel* create(wxWindow* parent,
                                                PreferenceManager* prefs = nullptr);
    ~TranscriptionPreferencePanel() override;

    void setFSInfoLabel(const wxString& label) override;
    void setKeys(int definedButtons) override;
    /// Keeps the registration under which the pedal's page controller holds this page.
    void keepPedalRegistration(ObserverRegistration registration);

    /// Checks the field's text as it stands and shows the message or the preview; never stores.
    void validateTimestampFormatDraft();
    /// Stores the field's text without the white space around it when it is a valid notation
    /// (and shows it so); an invalid one keeps its text and message. Whether it was stored.
    bool commitTimestampFormat();
    /// Stores and shows the default notation.
    void resetTimestampFormat();
    /// The message for an invalid notation; empty for a valid one.
    wxString
    getTimestampFormatValidationMessage(const Timestamp::FormatValidationResult& result) const;
    /// The error line: a ballot X before a message, one blank for none.
    void setTimestampFormatErrorText(const wxString& text);

    void onButton(wxCommandEvent& event) override;
    /// Follows a change of the notation made elsewhere; other keys as the base.
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    KaExtendedLabel* getFSInfoLabel() const { return fsInfoLabel; }
    /// The drop-down of a button row (0 left, 1 right, 2 middle, 3 fourth).
    DropDownPrefCtrl* getButtonCtrl(int row) const { return buttonCtrls.at(row); }
    KaTextCtrl* getTimestampFormatField() const { return formatField; }
    KaExtendedLabel* getTimestampFormatErrorLabel() const { return formatErrorLabel; }
    KaExtendedLabel* getTimestampFormatPreviewLabel() const { return previewLabel; }
    KaButton* getTimestampFormatInfoButton() const { return infoButton; }
    AutomaticFunctionsInfos* getTimestampFormatInfoPopup() const;
    KaButton* getTimestampFormatResetButton() const { return resetButton; }

private:
    TranscriptionPreferencePanel(wxWindow* parent, PreferenceManager* prefs);
    void addTimestampFormatInput();
    void connectTimestampFormatInput();
    void addFootSwitchSection();
    void onFormatText(wxCommandEvent& event);
    void onFormatEnter(wxCommandEvent& event);

    KaExtendedLabel* fsInfoLabel = nullptr;
    std::array<DropDownPrefCtrl*, BUTTON_ROWS> buttonCtrls{};
    KaTextCtrl* formatField = nullptr;
    KaExtendedLabel* formatErrorLabel = nullptr;
    KaButton* infoButton = nullptr;
    /// A window of the dialog, not of the page: it goes with the page.
    wxWeakRef<wxWindow> infoPopup;
    KaExtendedLabel* previewLabel = nullptr;
    KaButton* resetButton = nullptr;
    int resetButtonId = -1;
    ObserverRegistration pedalRegistration;
};
