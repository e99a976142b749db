/*
 * Joins a toggle image button and a label in one horizontal sizer and turns a click on either into
 * one queued wxEVT_CHECKBOX for the parent. The box holds the sole on/off state: a press has
 * flipped it by the time its wxEVT_BUTTON arrives here, while a label click flips it here first,
 * so both paths reach the common emit call with the new state in place.
 */
#include "controls/KaCheckBox.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"

#include <wx/sizer.h>

KaCheckBox::KaCheckBox(wxWindow* parent, int id, const wxString& text)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)) {
    box = KaButton::createImageButton(this, id, ImageResources::CHECKBOX_DARK,
                                      BUTTON_DEFAULT_IMAGE_SIZE);
    box->enableToggleButton(true);
    box->setToggleImg(ImageResources::CHECKBOX_CHECKED_DARK);

    textLabel = new KaExtendedLabel(this, text);
    textLabel->setTextColor(LABEL_CLR);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(box, 0, wxEXPAND);
    wxSizerItem* labelItem = sizer->Add(textLabel, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    addScalableBorderItem(labelItem, BaseSize<int>(6));
    // An empty text hides the label item, so neither it nor its left border takes room beside the
    // box.
    sizer->Show(textLabel, !text.empty());
    SetSizer(sizer);

    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());

    // The box shares the check box's id; with an automatic id it has one of its own.
    Bind(wxEVT_BUTTON, &KaCheckBox::onBoxClick, this, box->GetId());
    textLabel->Bind(wxEVT_LEFT_DOWN, &KaCheckBox::onLabelClick, this);
    updatePPI();
}

KaCheckBox::~KaCheckBox() = default;

void KaCheckBox::setChecked(bool checked) {
    box->setSelected(checked);
}

bool KaCheckBox::isChecked() const {
    return box->isSelected();
}

void KaCheckBox::setFont(FontName font) {
    textLabel->setFont(font);
}

void KaCheckBox::setHeightBase(const BaseSize<int>& height) {
    box->getStyles()->setScaledHeight(height);
    // Without this the layout below would use the best size cached for the old height.
    box->InvalidateBestSize();
    Layout();
}

void KaCheckBox::adaptToDarkBackground() {
    textLabel->setTextColor(*wxWHITE);
    box->setStandardImg(ImageResources::CHECKBOX_WHITE);
    box->setToggleImg(ImageResources::CHECKBOX_CHECKED_WHITE);
}

bool KaCheckBox::SetBackgroundColour(const wxColour& colour) {
    if (box)
        box->getStyles()->setBackgroundColor(colour);
    if (textLabel)
        textLabel->SetBackgroundColour(colour);
    return wxPanel::SetBackgroundColour(colour);
}

wxWindow* KaCheckBox::getFocusObject() {
    return box;
}

void KaCheckBox::emitCheckboxClickedEvent() {
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent event(wxEVT_CHECKBOX, GetId());
    // Queued, not sent: the parent's handler runs after the current mouse or key handling has
    // returned.
    parent->GetEventHandler()->AddPendingEvent(event);
}

void KaCheckBox::onBoxClick(wxCommandEvent&) {
    emitCheckboxClickedEvent();
}

void KaCheckBox::onLabelClick(wxMouseEvent& event) {
    // A disabled box also makes its text inert; the click is still skipped on to the label's
    // default handling.
    if (box && box->IsEnabled()) {
        setChecked(!isChecked());
        emitCheckboxClickedEvent();
    }
    event.Skip();
}
