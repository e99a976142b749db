#include "controls/KaLabeledTextCtrl.h"

#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"

#include <wx/sizer.h>

KaLabeledTextCtrl::KaLabeledTextCtrl(wxWindow* parent, const wxString& caption, Layout layout,
                                     long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)) {
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    const long textStyle = style | wxNO_BORDER | wxTE_PROCESS_ENTER;

    wxWindow* fieldParent = this;
    wxSizer* fieldSizer = mainSizer;
    if (layout == LABEL_LEFT) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        mainSizer->Add(row, 0, wxEXPAND);
        auto* label = new KaExtendedLabel(this, caption);
        label->setFont(FontName::PREFERENCE_LABEL);
        label->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
        label->setExpandedBySizer(true);
        label->setMultiline(true);
        label->getStyles()->setContentAlignment(wxALIGN_CENTER_VERTICAL);
        row->Add(label, 1, wxEXPAND);
        addScalableSpacer(row, PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);
        auto* column = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
        column->SetBackgroundColour(GetBackgroundColour());
        fieldSizer = new wxBoxSizer(wxVERTICAL);
        column->SetSizer(fieldSizer);
        row->Add(column, 1, wxEXPAND);
        fieldParent = column;
    }

    textField = new KaTextCtrl(fieldParent, wxID_ANY, wxString(), textStyle);
    textField->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    textField->setBorder(wxALL);
    fieldSizer->Add(textField, 0, wxEXPAND);
    addScalableSpacer(fieldSizer, BaseSize<int>(2));
    errorLabel = new KaExtendedLabel(fieldParent, wxString());
    errorLabel->setFont(FontName::FIELD_LABEL);
    errorLabel->setTextColor(DIALOG_VALIDATION_ERROR_CLR);
    errorLabel->setExpandedBySizer(true);
    errorLabel->setMultiline(false);
    errorLabel->setMaxLines(1);
    errorLabel->setHeightBase(BaseSize<int>(20));
    errorLabel->setLabel(" ", false);
    fieldSizer->Add(errorLabel, 0, wxEXPAND);
    updatePPI();
}

wxString KaLabeledTextCtrl::getValue() const {
    return textField ? textField->GetValue() : wxString();
}

void KaLabeledTextCtrl::setValue(const wxString& value) {
    if (textField && textField->textCtrl)
        textField->textCtrl->ChangeValue(value);
}

void KaLabeledTextCtrl::setErrorText(const wxString& text) {
    if (!errorLabel)
        return;
    errorLabel->setLabel(text.empty() ? wxString(" ") : wxString::FromUTF8("\xE2\x9C\x97 ") + text,
                         false);
    errorLabel->Refresh();
}
