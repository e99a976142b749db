/*
 * Keeps one button of a group selected: the constructor makes each button a toggle, and onPress
 * clears the others before the base class flips and announces this one.
 */
#include "controls/KaGroupedButton.h"

#include "gui/Fonts.h"

KaGroupedButton::KaGroupedButton(wxWindow* parent, int id, ButtonStyle style)
    : KaButton(parent, id, style) {
    enableToggleButton(true);
}

KaGroupedButton* KaGroupedButton::createLabelButton(wxWindow* parent, int id, const wxString& label,
                                                    Theme theme) {
    auto* button = new KaGroupedButton(parent, id, ButtonStyle::LABEL);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->setLabel(label, FontName::BUTTON, wxNullColour);
    button->applyTheme(theme);
    button->updatePPI();
    return button;
}

KaGroupedButton* KaGroupedButton::createLabelButton(wxWindow* parent, int id,
                                                    const wxString& label) {
    auto* button = new KaGroupedButton(parent, id, ButtonStyle::LABEL);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->setLabel(label, FontName::BUTTON, wxNullColour);
    button->updatePPI();
    return button;
}

void KaGroupedButton::onPress() {
    // The base press would flip a selected toggle off and leave the group without a selection.
    if (isSelected())
        return;
    for (KaGroupedButton* other : buttonGroup) {
        if (other == this || !other)
            continue;
        other->setSelected(false);
        // Repaints the deselected button at once, before the slots of this press run.
        other->Update();
    }
    KaButton::onPress();
}
