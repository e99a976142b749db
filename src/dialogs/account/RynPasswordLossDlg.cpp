#include "dialogs/account/RynPasswordLossDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "gui/GuiSizes.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

RynPasswordLossDlg* RynPasswordLossDlg::create(wxTopLevelWindow* parent) {
    auto* dialog = new RynPasswordLossDlg(parent);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    return dialog;
}

RynPasswordLossDlg::RynPasswordLossDlg(wxTopLevelWindow* parent)
    : PasswordFormDlg(parent, uiText("RYN_PASSWORD_LOST")) {}

RynPasswordLossDlg::~RynPasswordLossDlg() {
    disconnectComponents();
}

void RynPasswordLossDlg::createComponents() {
    createEmailComponents();
    createFormComponents(uiText("RYN_NEW_PASSWORD"), VERIFY_PASSWORD_FIELD_ID, SUBMIT_BUTTON_ID,
                         uiText("RYN_DO_PASSWORD_LOSS"));
}

void RynPasswordLossDlg::layoutComponents() {
    wxBoxSizer* column = createColumn(uiText("RYN_DO_PASSWORD_LOSS"));
    const auto row = [this, column](wxWindow* window, const BaseSize<int>& below) {
        addRow(column, window, below);
    };
    row(emailCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(emailField, DIALOG_ROW_SPACE_BASE);
    row(passwordCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(passwordField, DIALOG_ROW_SPACE_BASE);
    row(policyPanel, DIALOG_ROW_SPACE_BASE);
    row(verifyPasswordCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(verifyPasswordField, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(passwordMismatchHint, DIALOG_ROW_SPACE_BASE);
    finishLayout(column);
}

void RynPasswordLossDlg::connectComponents() {
    connectFormComponents();
    if (connected)
        return;
    connected = true;
    emailField->textCtrl->Bind(wxEVT_TEXT, &RynPasswordLossDlg::onEmailChanged, this);
}

void RynPasswordLossDlg::disconnectComponents() {
    disconnectFormComponents();
    if (!connected)
        return;
    connected = false;
    emailField->textCtrl->Unbind(wxEVT_TEXT, &RynPasswordLossDlg::onEmailChanged, this);
}

void RynPasswordLossDlg::setEmail(const wxString& email) {
    emailField->changeValue(email);
    updateSubmitButtonState();
    setFocusWindowAfterShow(passwordField->textCtrl);
}

void RynPasswordLossDlg::setHasToStoreCredentials(bool value) {
    rememberToggle->setSelected(value);
}

bool RynPasswordLossDlg::isSubmitAllowed() const {
    return !emailField->GetValue().empty() && policyCheck->allowsSubmit() && passwordsMatch();
}

void RynPasswordLossDlg::validateAndSubmit() {
    submit(true, "RYN_PASSWORD_LOSS_VALIDATION_FAILED");
}

void RynPasswordLossDlg::onEmailChanged(wxCommandEvent& event) {
    updateSubmitButtonState();
    event.Skip();
}
