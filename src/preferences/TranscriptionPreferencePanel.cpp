/*
 * Builds the transcription page row by row and keeps its notation field, error line, preview and
 * stored preference in step. Typing only validates the draft; Enter, the reset button and a
 * preference event each change the field or the store and then validate again, so the two labels
 * describe the text now in the field. The pedal rows are created once and afterwards only shown or
 * hidden by the mask passed to setKeys. Handlers, observer and pedal registration all point at the
 * page, so the destructor releases them before the controls go.
 */
#include "preferences/TranscriptionPreferencePanel.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/KaDialogBase.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "input/FootSwitch.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>
#include <wx/windowid.h>

#include <utility>

namespace {

/// The rows of the pedal's buttons: the button, its label and its preference.
struct ButtonRow {
    // A bit of the mask that setKeys receives; the row is shown when that bit is set.
    FootSwitch::FSButton button;
    const char* labelKey;
    const char* prefKey;
};
// The index in this table is also the index in buttonCtrls and the argument of getButtonCtrl, so
// row 2 is the middle button in all three. A new order here changes what callers of getButtonCtrl
// receive.
constexpr ButtonRow PEDAL_ROWS[TranscriptionPreferencePanel::BUTTON_ROWS] = {
    {FootSwitch::LEFT, "FOOTSWITCH_LEFT", PREFID_FS_LEFT_BUTTON},
    {FootSwitch::RIGHT, "FOOTSWITCH_RIGHT", PREFID_FS_RIGHT_BUTTON},
    {FootSwitch::MIDDLE, "FOOTSWITCH_MID", PREFID_FS_MID_BUTTON},
    {FootSwitch::FOURTH, "FOOTSWITCH_FOURTH", PREFID_FS_FOURTH_BUTTON},
};

/// The (title key, stored value) pairs of a drop-down, the titles looked up now.
DropDownPrefCtrl::Choices
choices(std::initializer_list<std::pair<const char*, const char*>> options) {
    DropDownPrefCtrl::Choices result;
    for (const auto& [titleKey, value] : options)
        result.emplace_back(uiText(titleKey), value);
    return result;
}

/// The functions a pedal button can have (pausing is no function of its own: the play button
/// pauses on release).
DropDownPrefCtrl::Choices buttonFunctions() {
    return choices({{"HOTKEYLABEL_PLAY", FS_FUNCTION_PLAY},
                    {"HOTKEYLABEL_STOP", FS_FUNCTION_STOP},
                    {"HOTKEYLABEL_REWIND", FS_FUNCTION_REWIND},
                    {"HOTKEYLABEL_FORWARD", FS_FUNCTION_FORWARD},
                    {"HOTKEYLABEL_TIMESTAMP", FS_FUNCTION_INSERT_TIMESTAMP}});
}

const BaseSize<int> FORMAT_ERROR_GAP_BASE(2);
const BaseSize<int> FORMAT_ERROR_HEIGHT_BASE(20);
const BaseSize<int> PREVIEW_PADDING_BASE(8);
/// The side mask of `KaTextCtrl::setBorder`: all four sides.
constexpr int ALL_SIDES = 240;
/// The ballot X that opens the message of an invalid notation.
const wxString ERROR_MARK = wxString::FromUTF8("\xE2\x9C\x97 ");

} // namespace

// The constructor only passes its arguments on; the rows come from the calls here, in this order.
// The observer is registered last, when the field and its labels exist for the first event to
// update.
TranscriptionPreferencePanel* TranscriptionPreferencePanel::create(wxWindow* parent,
                                                                   PreferenceManager* prefs) {
    auto* page = new TranscriptionPreferencePanel(parent, prefs);
    page->addCategory(-1, "TRANSCRIPTION", wxNullColour);
    page->addSubCategory(-1, "TIMESTAMPS");
    page->addCombo(
        -1, "TIMESTAMP_ON_ENTER", PREFID_TIMESTAMP_ON_ENTER_TYPE,
        choices({{"TIMESTAMP_ON_PARA_END", PREFOPT_TIMESTAMP_ON_PARA_END},
                 {"TIMESTAMP_ON_PARA_START", PREFOPT_TIMESTAMP_ON_PARA_START},
                 {"TIMESTAMP_ON_PARA_START_AND_END", PREFOPT_TIMESTAMP_ON_PARA_START_AND_END}}));
    page->addTimestampFormatInput();

    page->addSubCategory(-1, "VIDEO");
    page->addCheckBox(-1, "VIDEO_PLAYBACK", PREFID_VIDEO_PLAYBACK, wxString(), false);
    page->addCheckBox(-1, "VIDEO_ON_TOP", PREFID_VIDEO_ON_TOP, wxString(), false);

    page->addFootSwitchSection();
    // Hides the drop-downs just added until the pedal's controller passes a mask with buttons. It
    // has to follow addFootSwitchSection, because setKeys skips rows that have no control yet.
    page->setKeys(FootSwitch::NONE);

    page->addSubCategory(-1, "RYN_SPEECH_RECOGNITION");
    page->addCombo(-1, "TEXT_COMMENT", PREFID_RYN_TEXT_COMMENT,
                   choices({{"RYN_TEXT_COMMENT_NONE", PREFOPT_RYN_TEXT_COMMENT_NONE},
                            {"RYN_TEXT_COMMENT_SHORT", PREFOPT_RYN_TEXT_COMMENT_SHORT},
                            {"RYN_TEXT_COMMENT_LONG", PREFOPT_RYN_TEXT_COMMENT_LONG}}));

    // The field follows a change of the notation made elsewhere (a reset of all preferences).
    page->getPrefs()->registerObserver(page, PREFID_TIMESTAMP_FORMAT);
    return page;
}

TranscriptionPreferencePanel::TranscriptionPreferencePanel(wxWindow* parent,
                                                           PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}

TranscriptionPreferencePanel::~TranscriptionPreferencePanel() {
    // Before any row goes: the controller lets go of the page, the store forgets it.
    pedalRegistration.reset();
    getPrefs()->deregisterObserver(this, PREFID_TIMESTAMP_FORMAT);
    // The field is a child window, destroyed by the base class after this destructor has run.
    // Unbinding now keeps a late text or Enter event, such as one caused by the focus leaving,
    // from calling a page that is already partly gone.
    if (formatField) {
        formatField->textCtrl->Unbind(wxEVT_TEXT, &TranscriptionPreferencePanel::onFormatText,
                                      this);
        formatField->Unbind(wxEVT_TEXT_ENTER, &TranscriptionPreferencePanel::onFormatEnter, this);
    }
    // The popup is a window of the dialog; without the page it has nothing to explain.
    if (wxWindow* popup = infoPopup.get())
        popup->Destroy();
}

void TranscriptionPreferencePanel::addTimestampFormatInput() {
    // An id of its own lets onButton tell the reset button from the buttons it leaves to the base
    // class.
    resetButtonId = wxIdManager::ReserveId(1);

    wxBoxSizer* column = addPanel(-1, false);
    // The label and the input panel need the window that the sizer lays out as their parent, which
    // is the row and not the page.
    wxWindow* row = column->GetContainingWindow();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    column->Add(line, 0, wxEXPAND);

    auto* label = new KaExtendedLabel(row, uiText("TIMESTAMP_FORMAT"));
    label->setFont(FontName::PREFERENCE_LABEL);
    label->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    label->setExpandedBySizer(true);
    label->setMultiline(true);
    label->getStyles()->setContentAlignment(wxALIGN_CENTRE_VERTICAL);
    line->Add(label, 1, wxEXPAND);
    addScalableSpacer(line, PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);

    // Stacks the field line above the error line, so the message sits under the field and not
    // under the caption. Caption and panel both have proportion 1 and share the width of the row.
    auto* input = new wxPanel(row, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    input->SetBackgroundColour(getPageBackground());
    auto* inputColumn = new wxBoxSizer(wxVERTICAL);
    input->SetSizer(inputColumn);
    line->Add(input, 1, wxEXPAND);

    auto* fieldLine = new wxBoxSizer(wxHORIZONTAL);
    inputColumn->Add(fieldLine, 0, wxEXPAND);
    // Without wxTE_PROCESS_ENTER the text control would send no wxEVT_TEXT_ENTER, and pressing
    // Enter would not commit the notation.
    formatField = new KaTextCtrl(input, wxID_ANY, wxString(), wxBORDER_NONE | wxTE_PROCESS_ENTER);
    formatField->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    formatField->setBorder(ALL_SIDES);
    formatField->setEnterOnFocusLost(true);
    // Filled before the handlers are bound, so loading the stored notation does not reach
    // onFormatText while the error and preview labels are still null.
    formatField->changeValue(getPrefs()->GetPref(PREFID_TIMESTAMP_FORMAT));
    fieldLine->Add(formatField, 1, wxEXPAND);

    infoButton = KaButton::createImageButton(input, wxID_ANY, ImageResources::INFO_DARK,
                                             BUTTON_DEFAULT_IMAGE_SIZE);
    infoButton->getStyles()
        ->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE)
        .setScaledWidth(PREFERENCE_PANEL_HEIGHT_BASE);
    fieldLine->Add(infoButton, 0, wxEXPAND);

    addScalableSpacer(inputColumn, FORMAT_ERROR_GAP_BASE);
    formatErrorLabel = new KaExtendedLabel(input, wxString());
    formatErrorLabel->setFont(FontName::FIELD_LABEL);
    formatErrorLabel->setTextColor(DIALOG_VALIDATION_ERROR_CLR);
    formatErrorLabel->setExpandedBySizer(true);
    formatErrorLabel->setMultiline(false);
    formatErrorLabel->setMaxLines(1);
    formatErrorLabel->setHeightBase(FORMAT_ERROR_HEIGHT_BASE);
    formatErrorLabel->setLabel(" ");
    inputColumn->Add(formatErrorLabel, 0, wxEXPAND);

    // Without a top-level window there is no popup: the info button is still there, infoPopup
    // stays empty and its getter returns null.
    if (wxTopLevelWindow* top = KaDialogBase::resolveDialogParent(this)) {
        auto* popup = new AutomaticFunctionsInfos(top);
        popup->addInfo(uiText("TIMESTAMP_FORMAT_INFO_TITLE"),
                       uiText("TIMESTAMP_FORMAT_INFO_DETAIL"));
        // Right edges flush and the popup under the button: right alignment alone would put the
        // popup's top on the button's top and cover it, so a second press would miss it.
        popup->setTrigger(infoButton, true, wxALIGN_RIGHT | wxALIGN_BOTTOM, wxDOWN);
        // The weak reference turns null if the dialog destroys the popup first, so the destructor
        // does not destroy it a second time.
        infoPopup = popup;
    }

    previewLabel = addInfo(-1, "TIMESTAMP_FORMAT_PREVIEW", wxString());
    previewLabel->setTextColor(*wxWHITE);
    previewLabel->getStyles()
        ->setBackgroundColor(KA_ORANGE)
        .setScaledPaddingLeftRight(PREVIEW_PADDING_BASE)
        .setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);

    resetButton = addButton(resetButtonId, "TIMESTAMP_FORMAT_RESET");

    connectTimestampFormatInput();
    // Comes last because it writes to the error line and the preview, both created above; it gives
    // the stored notation its first preview.
    validateTimestampFormatDraft();
}

void TranscriptionPreferencePanel::connectTimestampFormatInput() {
    if (!formatField)
        return;
    // Typing is heard on the inner text control, Enter on the wrapper around it. The destructor
    // unbinds from the same two objects, so a change here needs the matching change there.
    formatField->textCtrl->Bind(wxEVT_TEXT, &TranscriptionPreferencePanel::onFormatText, this);
    formatField->Bind(wxEVT_TEXT_ENTER, &TranscriptionPreferencePanel::onFormatEnter, this);
}

void TranscriptionPreferencePanel::onFormatText(wxCommandEvent& event) {
    validateTimestampFormatDraft();
    // Skipping lets the event go on to the control's other handlers; this one only looks at the
    // text.
    event.Skip();
}

void TranscriptionPreferencePanel::onFormatEnter(wxCommandEvent& event) {
    // The result is not needed: a refused notation stays in the field, with its message, for the
    // user to correct.
    commitTimestampFormat();
    event.Skip();
}

// Checks the text with any outer white space still on it, while commitTimestampFormat checks the
// trimmed form. Exactly one of message and preview is filled afterwards, so an old sample time
// never stands beside an error.
void TranscriptionPreferencePanel::validateTimestampFormatDraft() {
    if (!formatField)
        return;
    const Timestamp::FormatValidationResult result =
        Timestamp::validateFormat(formatField->GetValue());
    if (result.valid) {
        setTimestampFormatErrorText(wxString());
        if (previewLabel)
            previewLabel->setLabel(
                Converter::kastr2wxstr(Timestamp::getPreviewString(formatField->GetValue())), true);
    } else {
        setTimestampFormatErrorText(getTimestampFormatValidationMessage(result));
        if (previewLabel)
            previewLabel->setLabel(wxString(), true);
    }
    // Both labels may have changed their text, so the rows are laid out again before the repaint.
    Layout();
    refresh();
}

bool TranscriptionPreferencePanel::commitTimestampFormat() {
    if (!formatField)
        return false;
    wxString entered = formatField->GetValue();
    entered.Trim(true).Trim(false);
    const bool valid = Timestamp::validateFormat(entered).valid;
    if (valid) {
        // The field takes the trimmed text before the store does. If " X " is entered and "X" is
        // valid, the field already reads "X" when the preference event comes back, and
        // onPreferenceEvent has nothing to rewrite.
        formatField->changeValue(entered);
        getPrefs()->ChangePref(PREFID_TIMESTAMP_FORMAT, entered);
    }
    // Runs for both outcomes: it removes an earlier message after a commit and shows the reason
    // after a refusal.
    validateTimestampFormatDraft();
    return valid;
}

void TranscriptionPreferencePanel::resetTimestampFormat() {
    if (!formatField)
        return;
    const wxString format = Timestamp::getDefaultFormat();
    // Same order as in a commit: field first, then store, so the page's own preference event finds
    // both equal. Any draft in the field is dropped.
    formatField->changeValue(format);
    getPrefs()->ChangePref(PREFID_TIMESTAMP_FORMAT, format);
    validateTimestampFormatDraft();
}

wxString TranscriptionPreferencePanel::getTimestampFormatValidationMessage(
    const Timestamp::FormatValidationResult& result) const {
    // Reasons 1 to 3 have a text; any other value gives an empty string, which the error line
    // shows as a blank.
    switch (result.reason) {
    case 1:
        return uiText("TIMESTAMP_FORMAT_EMPTY");
    case 2:
        return uiText("TIMESTAMP_FORMAT_MISSING_PLACEHOLDER");
    case 3: {
        // The token goes in as the text's placeholder; a translation without one still names it
        // nowhere wrong.
        wxString message = uiText("TIMESTAMP_FORMAT_UNSUPPORTED_TOKEN");
        // The last argument limits the replacement to the first "%s": with the token "qq",
        // "Unknown: %s" becomes "Unknown: qq".
        message.Replace("%s", result.token, false);
        return message;
    }
    default:
        return wxString();
    }
}

void TranscriptionPreferencePanel::setTimestampFormatErrorText(const wxString& text) {
    if (!formatErrorLabel)
        return;
    formatErrorLabel->setLabel(text.empty() ? wxString(" ") : ERROR_MARK + text);
    formatErrorLabel->Refresh();
}

void TranscriptionPreferencePanel::onButton(wxCommandEvent& event) {
    // -1 means that no id is reserved yet. Without the first test, an event carrying the id -1
    // would then reset the notation.
    if (resetButtonId != -1 && event.GetId() == resetButtonId)
        resetTimestampFormat();
    else
        PreferencePanel::onButton(event);
}

void TranscriptionPreferencePanel::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (key != PREFID_TIMESTAMP_FORMAT) {
        PreferencePanel::onPreferenceEvent(key, type);
        return;
    }
    if (!formatField)
        return;
    const wxString stored = getPrefs()->GetPref(PREFID_TIMESTAMP_FORMAT);
    // After the page's own commit or reset the texts already match and the field is left alone. A
    // differing stored value wins over whatever is in the field, including a draft not yet
    // committed.
    if (formatField->GetValue() != stored)
        formatField->changeValue(stored);
    validateTimestampFormatDraft();
}

AutomaticFunctionsInfos* TranscriptionPreferencePanel::getTimestampFormatInfoPopup() const {
    // The cast holds because addTimestampFormatInput is the only place that sets the reference,
    // and it stores this type. Null once the popup is destroyed.
    return static_cast<AutomaticFunctionsInfos*>(infoPopup.get());
}

void TranscriptionPreferencePanel::addFootSwitchSection() {
    addSubCategory(-1, "FOOTSWITCH");
    fsInfoLabel = addInfo(FOOTSWITCH_INFO_ID, "FOOTSWITCH", uiText("NO_FOOTSWITCH_AVAILABLE"));
    // Built once and passed to every row, so all pedal buttons offer the same functions.
    const DropDownPrefCtrl::Choices functions = buttonFunctions();
    for (int row = 0; row < BUTTON_ROWS; ++row)
        buttonCtrls[row] =
            addCombo(-1, PEDAL_ROWS[row].labelKey, PEDAL_ROWS[row].prefKey, functions);
}

void TranscriptionPreferencePanel::setFSInfoLabel(const wxString& label) {
    if (!fsInfoLabel)
        return;
    fsInfoLabel->setLabel(label, true);
    Layout();
    refresh();
}

// Tests each row's bit on its own: LEFT | MIDDLE shows rows 0 and 2 and hides 1 and 3. Hiding a
// drop-down does not touch its preference here, so the stored function is there when the button
// returns.
void TranscriptionPreferencePanel::setKeys(int definedButtons) {
    // One row per button the pedal defines; the row panels stay, only the drop-downs go.
    for (int row = 0; row < BUTTON_ROWS; ++row)
        if (DropDownPrefCtrl* ctrl = buttonCtrls[row])
            ctrl->Show((definedButtons & PEDAL_ROWS[row].button) != 0);
    Layout();
    refresh();
}

// The page takes ownership by move and gives it up first thing in its destructor, before the label
// and drop-downs that the controller fills are destroyed.
void TranscriptionPreferencePanel::keepPedalRegistration(ObserverRegistration registration) {
    pedalRegistration = std::move(registration);
}
