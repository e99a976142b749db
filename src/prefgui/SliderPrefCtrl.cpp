/*
 * Ties one integer preference to a slider in both directions. User input arrives in onSlider and
 * program changes in setValue; both end in write, which runs the optional action, stores the
 * slider's value and refreshes the value label. A change in the store comes back through
 * onPreferenceEvent, which moves the slider and never writes. The store is used without a null
 * check from the constructor to the destructor.
 */
#include "prefgui/SliderPrefCtrl.h"

#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "prefs/PreferenceManager.h"

#include <wx/panel.h>
#include <wx/sizer.h>

SliderPrefCtrl::SliderPrefCtrl(wxWindow* parent, int id, const wxString& labelText,
                               PreferenceManager* store, const wxString& prefKey, int minimum,
                               int maximum)
    : PrefCtrl(parent, id, labelText, store, prefKey), valueLabelFont(FontName::DIALOG_TEXT) {
    valueLabelWidth = addScalableSize(BaseSize<int>(72));
    sliderPanel = new wxPanel(this);
    sliderPanel->SetBackgroundColour(GetBackgroundColour());
    sliderSizer = new wxBoxSizer(wxHORIZONTAL);
    sliderPanel->SetSizer(sliderSizer);

    slider = KaSlider::create(sliderPanel, id, wxHORIZONTAL);
    slider->getStyles()->setScaledPaddingLeft(BaseSize<int>(0));
    // The range is set before the value, so the stored number meets the control's own limits.
    slider->setRange(minimum, maximum);
    slider->setValue(static_cast<int>(prefs->GetPrefLong(key)), false);
    slider->setSliderBGClrs(PREF_SLIDER_BG_CLR, PREF_SLIDER_BG_CLR);
    sliderSizer->Add(slider, 1, wxEXPAND);
    addScalableSpacer(sliderSizer, BaseSize<int>(5));
    valuePanel = new wxPanel(sliderPanel);
    valuePanel->SetBackgroundColour(GetBackgroundColour());
    valueSizer = new wxBoxSizer(wxHORIZONTAL);
    valuePanel->SetSizer(valueSizer);
    sliderSizer->Add(valuePanel, 0, wxEXPAND);
    grid->Add(sliderPanel, 0, wxEXPAND);
    // The base constructor could only reach PrefCtrl::updateSizes, so the width of the value panel
    // is applied here.
    updateSizes();
    // The slider is a grandchild with the same id; its command event travels up through
    // sliderPanel to this panel.
    Bind(wxEVT_SLIDER, &SliderPrefCtrl::onSlider, this, id);
    // Registered last, because a notification reads the slider and must find it built.
    prefs->registerObserver(this, key);
}

SliderPrefCtrl::~SliderPrefCtrl() {
    prefs->deregisterObserver(this);
}

void SliderPrefCtrl::updateSizes() {
    PrefCtrl::updateSizes();
    if (valuePanel && valueLabelWidth) {
        // Equal minimum and maximum fix the width, so a text growing from 9 to 10 does not make
        // the slider shorter.
        valuePanel->SetMinSize(wxSize(*valueLabelWidth, -1));
        valuePanel->SetMaxSize(wxSize(*valueLabelWidth, -1));
    }
}

void SliderPrefCtrl::setValueLabel(std::function<wxString(int)> format) {
    if (valueLabel)
        return;
    valueLabel = new KaExtendedLabel(valuePanel, wxString());
    valueLabel->setFont(valueLabelFont);
    valueLabel->setTextColor(getLabelClr());
    valueLabel->setExpandedBySizer(true);
    valueLabel->getStyles()->setContentAlignment(wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    valueSizer->Add(valueLabel, 1, wxEXPAND);
    formatter = std::move(format);
    // updateValueLabel does nothing until both the label and the formatter are set, so the first
    // text appears here.
    updateValueLabel();
    valuePanel->Layout();
    Layout();
}

void SliderPrefCtrl::setValueLabelFont(FontName font) {
    // Kept as well as applied, so the font may be chosen before setValueLabel creates the label.
    valueLabelFont = font;
    if (valueLabel)
        valueLabel->setFont(font);
}

void SliderPrefCtrl::setValueLabelWidthBase(const BaseSize<int>& base) {
    updateScalableSize(valueLabelWidth, base);
    updateSizes();
    Layout();
}

void SliderPrefCtrl::setBeforeValueChangeAction(std::function<void()> action) {
    beforeValueChange = std::move(action);
}

void SliderPrefCtrl::updateValueLabel() {
    if (!valueLabel || !formatter)
        return;
    // The formatter writes the number in the chosen language's notation; a decimal comma stays.
    valueLabel->setLabel(formatter(slider->getValue()), true);
}

void SliderPrefCtrl::write() {
    // The action runs while the store still holds the old value.
    if (beforeValueChange)
        beforeValueChange();
    prefs->ChangePref(key, static_cast<long>(slider->getValue()));
    updateValueLabel();
}

void SliderPrefCtrl::onSlider(wxCommandEvent&) {
    // The slider sends its event for every motion of a drag too: the preference is written once,
    // by the first event after the button went up (a click or the end of a drag). Every write
    // saves the file.
    updateValueLabel();
    // With 3 stored, a drag over 4 and 5 to 7 refreshes the label at each step and writes 7 once;
    // a drag that ends back at 3 writes nothing.
    if (slider->isPressed() || prefs->GetPrefLong(key) == slider->getValue())
        return;
    write();
}

// write reads the value back from the slider, so the clamped number is stored: with a range of 0
// to 10, setValue(15) writes 10. Unlike onSlider, this writes even when the value is unchanged.
void SliderPrefCtrl::setValue(int value) {
    slider->setValue(value, false);
    write();
}

wxWindow* SliderPrefCtrl::getFocusObject() {
    return slider;
}

void SliderPrefCtrl::onPreferenceEvent(wxString, PreferenceEventType) {
    const long stored = prefs->GetPrefLong(key);
    // A notification caused by the control's own write finds both values equal and stops here.
    if (stored == slider->getValue())
        return;
    slider->setValue(static_cast<int>(stored), false);
    updateValueLabel();
}
