#include "mediagui/MediaSettingsDlg.h"

#include "controls/KaSlider.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Themeable.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefgui/SwitchPrefCtrl.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/DisplayFormats.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

#include <string>

namespace {

// Seconds with one decimal in the chosen language's notation ("2.5s", "2,5s"): the process keeps
// the "C" numeric category for the player, so printf would show a point in every language.
wxString seconds(int millis) {
    const std::string language = LanguageTables::getActiveLanguage();
    std::string number = DisplayFormats::formatDecimal(millis / 1000.0, 1, language);
    const char separator = DisplayFormats::forLanguage(language).decimalSeparator;
    if (number.find(separator) == std::string::npos)
        number += std::string(1, separator) + "0";
    return wxString::FromUTF8(number) + "s";
}

wxString percent(int value) {
    return wxString::Format("%ld%%", static_cast<long>(value));
}

// A preference slider in the popup's look: white label and value in the dialog font, the value
// column 52 wide.
SliderPrefCtrl* makeSlider(wxWindow* parent, int id, const char* textKey, PreferenceManager* prefs,
                           const char* prefKey, int minimum, int maximum, wxString (*format)(int)) {
    auto* ctrl = new SliderPrefCtrl(parent, id, uiText(textKey), prefs, prefKey, minimum, maximum);
    ctrl->setLabelClr(DIALOG_TEXT_CLR);
    ctrl->setLabelFont(FontName::DIALOG_TEXT);
    ctrl->setValueLabelFont(FontName::DIALOG_TEXT);
    ctrl->setValueLabelWidthBase(BaseSize<int>(52));
    ctrl->setValueLabel(format);
    return ctrl;
}

// The time sliders take only the snap values from the minimum plus 100 to 9,900; the snap list
// is added after the control took its stored value, which stays as it is until the slider moves.
void onlyHundreds(KaSlider* slider, int from) {
    for (int value = from; value <= 9900; value += 100)
        slider->addSnapValue(value);
    slider->allowOnlySnapValues();
}

} // namespace

MediaSettingsDlg* MediaSettingsDlg::create(wxTopLevelWindow* parent) {
    return create(parent, mainPrefs);
}

MediaSettingsDlg* MediaSettingsDlg::create(wxTopLevelWindow* parent, PreferenceManager* prefs) {
    auto* dialog = new MediaSettingsDlg(parent, prefs);
    dialog->waveform->updatePPI();
    dialog->updatePPI();
    return dialog;
}

MediaSettingsDlg::MediaSettingsDlg(wxTopLevelWindow* parent, PreferenceManager* prefs)
    : KaPopupWindow(parent) {
    getStyles()->setScaledWidth(BaseSize<int>(450));
    setAutoCloseOnSplitter(true);
    setBackgroundColour(DIALOG_BG_CLR);
    setBorder(true);
    wxPanel* content = getContentPanel();

    seek =
        makeSlider(content, SEEK_ID, "PLAYER_SEEK", prefs, PREFID_PLAYER_SEEK, 0, 10000, &seconds);
    onlyHundreds(seek->getSlider(), 100);
    rate =
        makeSlider(content, RATE_ID, "PLAYER_RATE", prefs, PREFID_PLAYER_RATE, 50, 200, &percent);
    rate->getSlider()->addSnapValue(100);
    volume = makeSlider(content, VOLUME_ID, "PLAYER_VOLUME", prefs, PREFID_PLAYER_VOLUME, 0, 150,
                        &percent);
    volume->getSlider()->addSnapValue(100);
    stopTime = makeSlider(content, STOPTIME_ID, "AUTOPLAYPAUSE_MODE_STOPTIME", prefs,
                          PREFID_AUTO_PLAYPAUSE_STOPTIME, 500, 10000, &seconds);
    onlyHundreds(stopTime->getSlider(), 600);
    waveform = new SwitchPrefCtrl(content, wxID_ANY, uiText("WAVEFORM"), prefs, PREFID_WAVEFORM,
                                  Theme::SWITCH);
    waveform->setLabelClr(DIALOG_TEXT_CLR);
    waveform->setLabelFont(FontName::DIALOG_TEXT);

    auto* column = new wxBoxSizer(wxVERTICAL);
    wxSizerItem* first = column->Add(seek, 0, wxEXPAND | wxTOP);
    addScalableBorderItem(first, DIALOG_PADDING_BIG_BASE);
    for (SliderPrefCtrl* ctrl : {rate, volume, stopTime})
        addScalableBorderItem(column->Add(ctrl, 0, wxEXPAND | wxTOP), BaseSize<int>(14));
    addScalableSpacer(column, BaseSize<int>(10));
    addScalableBorderItem(column->Add(waveform, 0, wxEXPAND | wxBOTTOM), DIALOG_PADDING_BIG_BASE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, BaseSize<int>(20));
    row->Add(column, 1, wxEXPAND);
    addScalableSpacer(row, BaseSize<int>(20));
    content->SetSizer(row);
}

void MediaSettingsDlg::beforeOpen() {
    relayout();
}
