#include "dialogs/account/AccountDialogSupport.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "files/SecretValue.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "pgf/PaintedLabel.h"
#include "pgf/wxPGFComponent.h"
#include "uitexts/UiTexts.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace accountdlg {

namespace {

const BaseSize<wxSize> ACCOUNT_DIALOG_SUPPORT_TOGGLE_IMAGE_SIZE(wxSize(20, 20));
const BaseSize<int> LINK_HEIGHT_BASE(28);

} // namespace

long dialogStyle() {
    return wxBORDER_NONE | wxSTAY_ON_TOP;
}

void applyDialogSettings(KaDialogBase& dialog) {
    dialog.setModal(true);
    dialog.setCentreAlways(true);
    dialog.setCloseOnEscape(true);
    dialog.setMoveable(true);
}

KaButton* createCloseButton(wxWindow* parent) {
    KaButton* button = KaButton::createImageButton(
        parent, CLOSE_BUTTON_ID, ImageResources::CLOSE_WHITE.get(), DIALOG_CLOSE_BUTTON_IMAGE_SIZE);
    button->SetToolTip(uiText("CANCEL"));
    return button;
}

KaExtendedLabel* createTitleLabel(KaDialogBase& dialog, const wxString& text) {
    auto* title = new KaExtendedLabel(dialog.getContentPanel(), text);
    title->setFont(FontName::HEADLINE);
    title->setTextColor(DIALOG_TEXT_CLR);
    dialog.addToDragArea(title);
    return title;
}

wxBoxSizer* createHeaderRow(KaExtendedLabel* title, KaButton* closeButton) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(title, 0, wxALIGN_CENTER_VERTICAL, 0);
    row->AddStretchSpacer(1);
    row->Add(closeButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    return row;
}

KaTextCtrl* createPasswordField(wxWindow* parent, int id) {
    auto* field =
        new KaTextCtrl(parent, id, wxString(), wxTE_PASSWORD | wxTE_PROCESS_ENTER | wxBORDER_NONE);
    field->setHeightBase(BUTTON_HEIGHT_BASE);
    // A password is never committed by leaving the field.
    field->setEnterOnFocusLost(false);
    field->textCtrl->SetValidator(NonEmptyValidator());
    return field;
}

KaButton* createRememberToggle(wxWindow* parent) {
    KaButton* toggle = KaButton::createImageLabelButton(
        parent, wxID_ANY, uiText("RYN_STORE_CREDENTIALS"), Theme::ACCOUNT_IMAGE_BUTTON,
        ImageResources::CHECKBOX_WHITE.get(), ACCOUNT_DIALOG_SUPPORT_TOGGLE_IMAGE_SIZE);
    toggle->enableToggleButton(true);
    toggle->setToggleImg(ImageResources::CHECKBOX_CHECKED_WHITE.get());
    toggle->Hide();
    return toggle;
}

KaExtendedLabel* createMismatchHint(wxWindow* parent, const wxString& text) {
    auto* hint = new KaExtendedLabel(parent, wxString(wxUniChar(0x2717)) + " " + text);
    hint->setFont(FontName::SMALL);
    hint->setTextColor(DIALOG_VALIDATION_ERROR_CLR);
    hint->Hide();
    return hint;
}

wxPGFComponent* createLink(wxWindow* parent, int id, const wxString& text, const wxColour& colour,
                           const wxColour& hovered) {
    auto* label = new PaintedLabel(text, wxString());
    label->setFont(FontName::SMALL);
    label->setForegroundColour(colour);
    label->getStyles()->setScaledHeight(LINK_HEIGHT_BASE);
    if (hovered.IsOk()) {
        label->setTextClrHovered(hovered);
        label->getStyles()->setCursor(wxCursor(wxCURSOR_HAND));
    }
    return wxPGFComponent::create(parent, id, label);
}

bool validateFields(wxWindow* panel) {
    bool valid = true;
    for (wxWindow* child : panel->GetChildren()) {
        auto* field = dynamic_cast<KaTextCtrl*>(child);
        if (!field || !field->textCtrl || !field->textCtrl->GetValidator())
            continue;
        if (!field->textCtrl->GetValidator()->Validate(field))
            valid = false;
        if (!field->textCtrl->Validate())
            valid = false;
    }
    return valid;
}

void refuse(wxDialog& dialog, const wxString& textKey) {
    // The dialog stays shown under the box: hiding a modal toolkit dialog ends its modal loop.
    MessageDlg::notify(&dialog, uiText(textKey), wxString());
}

SecretValue readSecret(const KaTextCtrl* field) {
    wxString text = field->GetValue();
    SecretValue secret = SecretValue::fromWxString(text);
    SecretValue::wipe(text);
    return secret;
}

std::string readUtf8(const KaTextCtrl* field) {
    // The converted bytes live inside the text object: it must outlive the buffer.
    const wxString text = field->GetValue();
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool showHint(KaExtendedLabel* hint, bool shown) {
    if (hint->IsShown() == shown)
        return false;
    hint->Show(shown);
    return true;
}

bool fieldsDiffer(const KaTextCtrl* first, const KaTextCtrl* second) {
    const SecretValue a = readSecret(first);
    const SecretValue b = readSecret(second);
    return !a.empty() && !b.empty() && a != b;
}

bool fieldsMatch(const KaTextCtrl* first, const KaTextCtrl* second) {
    const SecretValue a = readSecret(first);
    const SecretValue b = readSecret(second);
    return !a.empty() && a == b;
}

} // namespace accountdlg
