/*
 * Builds the page section that names the connected foot switch and assigns a function to each of
 * its buttons. create constructs the page, adds the rows and then hides them; later calls deliver
 * the pedal's name through setFSInfoLabel and its buttons as a bit mask through setKeys. The
 * drop-downs are built once and afterwards only shown or hidden; each works on the store with its
 * own preference key. The page's sizer closes the space of hidden rows at the next Layout.
 */
#include "prefgui/TranscriptionPreferencePanel.h"

#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "input/FootSwitch.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

#include <utility>

namespace {

/// The rows of the pedal's buttons: the button, its label and its preference.
struct ButtonRow {
    // Tested against the mask that setKeys receives, so each row needs a bit of its own.
    FootSwitch::FSButton button;
    const char* labelKey;
    const char* prefKey;
};
// The index is the row number used by buttonCtrls and getButtonCtrl, so the order here is the
// order on screen. If BUTTON_ROWS grew without a new entry, the extra row would be zero-filled and
// have null keys.
constexpr ButtonRow PEDAL_ROWS[TranscriptionPreferencePanel::BUTTON_ROWS] = {
    {FootSwitch::LEFT, "FOOTSWITCH_LEFT", PREFID_FS_LEFT_BUTTON},
    {FootSwitch::RIGHT, "FOOTSWITCH_RIGHT", PREFID_FS_RIGHT_BUTTON},
    {FootSwitch::MIDDLE, "FOOTSWITCH_MID", PREFID_FS_MID_BUTTON},
    {FootSwitch::FOURTH, "FOOTSWITCH_FOURTH", PREFID_FS_FOURTH_BUTTON},
};

/// The functions a pedal button can have (pausing is no function of its own: the play button
/// pauses on release).
DropDownPrefCtrl::Choices buttonFunctions() {
    // Each pair holds the text key of the title and the value for the preference. Titles are
    // looked up on each call, and the order is passed on unchanged.
    const std::pair<const char*, const char*> functions[] = {
        {"HOTKEYLABEL_PLAY", FS_FUNCTION_PLAY},
        {"HOTKEYLABEL_STOP", FS_FUNCTION_STOP},
        {"HOTKEYLABEL_REWIND", FS_FUNCTION_REWIND},
        {"HOTKEYLABEL_FORWARD", FS_FUNCTION_FORWARD},
        {"HOTKEYLABEL_TIMESTAMP", FS_FUNCTION_INSERT_TIMESTAMP},
    };
    DropDownPrefCtrl::Choices choices;
    for (const auto& [titleKey, value] : functions)
        choices.emplace_back(uiText(titleKey), value);
    return choices;
}

} // namespace

TranscriptionPreferencePanel* TranscriptionPreferencePanel::create(wxWindow* parent,
                                                                   PreferenceManager* prefs) {
    auto* page = new TranscriptionPreferencePanel(parent, prefs);
    page->addFootSwitchSection();
    // Needs the rows of addFootSwitchSection: setKeys passes over empty slots, so an earlier call
    // would leave the rows visible.
    page->setKeys(FootSwitch::NONE);
    return page;
}

TranscriptionPreferencePanel::TranscriptionPreferencePanel(wxWindow* parent,
                                                           PreferenceManager* store)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      prefs(store) {
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

TranscriptionPreferencePanel::~TranscriptionPreferencePanel() {
    // The controller lets go of the page before any of its rows goes.
    pedalRegistration.reset();
}

void TranscriptionPreferencePanel::addFootSwitchSection() {
    wxSizer* sizer = GetSizer();
    auto* heading = new KaExtendedLabel(this, uiText("FOOTSWITCH"));
    heading->setFont(FontName::PREFERENCE_SUBCATEGORY);
    heading->setTextColor(LABEL_CLR);
    sizer->Add(heading, 0, wxEXPAND);

    // The information row: the label in the left half, the pedal's name in the right.
    auto* info = new wxGridSizer(1, 2, 0, 0);
    auto* infoTitle = new KaExtendedLabel(this, uiText("FOOTSWITCH"));
    infoTitle->setFont(FontName::PREFERENCE_LABEL);
    infoTitle->setTextColor(LABEL_CLR);
    infoTitle->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    fsInfoLabel = new KaExtendedLabel(this, uiText("NO_FOOTSWITCH_AVAILABLE"));
    // Gives the label a fixed window id, by which it can be found from outside the page.
    fsInfoLabel->SetId(FOOTSWITCH_INFO_ID);
    fsInfoLabel->setFont(FontName::PREFERENCE_LABEL);
    fsInfoLabel->setTextColor(LABEL_CLR);
    fsInfoLabel->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    info->Add(infoTitle, 0, wxEXPAND);
    info->Add(fsInfoLabel, 0, wxEXPAND);
    sizer->Add(info, 0, wxEXPAND);

    // One list serves all the rows, so they offer the same functions in the same order.
    const DropDownPrefCtrl::Choices functions = buttonFunctions();
    for (int row = 0; row < BUTTON_ROWS; ++row) {
        buttonCtrls[row] = new DropDownPrefCtrl(this, wxID_ANY, uiText(PEDAL_ROWS[row].labelKey),
                                                prefs, PEDAL_ROWS[row].prefKey, functions);
        sizer->Add(buttonCtrls[row], 0, wxEXPAND);
    }
}

void TranscriptionPreferencePanel::setFSInfoLabel(const wxString& label) {
    // There is no label until addFootSwitchSection has run.
    if (!fsInfoLabel)
        return;
    fsInfoLabel->setLabel(label, true);
    Layout();
}

// A mask of LEFT | RIGHT shows rows 0 and 1 and hides rows 2 and 3. The call replaces the previous
// selection completely, and it writes no preference.
void TranscriptionPreferencePanel::setKeys(int definedButtons) {
    for (int row = 0; row < BUTTON_ROWS; ++row)
        if (DropDownPrefCtrl* ctrl = buttonCtrls[row])
            ctrl->Show((definedButtons & PEDAL_ROWS[row].button) != 0);
    Layout();
}

// Ownership moves to the page, and a registration held before is replaced.
void TranscriptionPreferencePanel::keepPedalRegistration(ObserverRegistration registration) {
    pedalRegistration = std::move(registration);
}
