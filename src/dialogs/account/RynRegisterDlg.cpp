#include "dialogs/account/RynRegisterDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "gui/CursorManager.h"
#include "gui/GuiSizes.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

RynRegisterDlg* RynRegisterDlg::create(wxTopLevelWindow* parent) {
    auto* dialog = new RynRegisterDlg(parent);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    return dialog;
}

RynRegisterDlg::RynRegisterDlg(wxTopLevelWindow* parent)
    : PasswordFormDlg(parent, uiText("RYN_DO_REGISTER")) {}

RynRegisterDlg::~RynRegisterDlg() {
    disconnectComponents();
}

void RynRegisterDlg::createComponents() {
    createEmailComponents();
    verifyEmailCaption = createCaptionLabel(uiText("RYN_VERIFY_EMAIL"));
    verifyEmailField = createTextCtrl(VERIFY_EMAIL_FIELD_ID);
    verifyEmailField->textCtrl->SetValidator(EmailValidator());
    emailMismatchHint =
        accountdlg::createMismatchHint(getContentPanel(), uiText("RYN_EMAILS_DO_NOT_MATCH"));
    createFormComponents(uiText("RYN_PASSWORD"), accountdlg::VERIFY_FIELD_ID, REGISTER_BUTTON_ID,
                         uiText("RYN_DO_REGISTER"));
}

void RynRegisterDlg::layoutComponents() {
    wxBoxSizer* column = createColumn(uiText("RYN_ACCOUNT"));
    const auto row = [this, column](wxWindow* window, const BaseSize<int>& below) {
        addRow(column, window, below);
    };
    row(emailCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(emailField, DIALOG_ROW_SPACE_BASE);
    row(verifyEmailCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(verifyEmailField, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(emailMismatchHint, DIALOG_ROW_SPACE_BASE);
    row(passwordCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(passwordField, DIALOG_ROW_SPACE_BASE);
    row(policyPanel, DIALOG_ROW_SPACE_BASE);
    row(verifyPasswordCaption, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(verifyPasswordField, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    row(passwordMismatchHint, DIALOG_ROW_SPACE_BASE);
    finishLayout(column);
}

void RynRegisterDlg::connectComponents() {
    connectFormComponents();
    if (connected)
        return;
    connected = true;
    emailField->textCtrl->Bind(wxEVT_TEXT, &RynRegisterDlg::onEmailChanged, this);
    verifyEmailField->textCtrl->Bind(wxEVT_TEXT, &RynRegisterDlg::onEmailChanged, this);
    RynClient* client = RynClient::getInstance();
    connections +=
        client->connectRynEvent(RynEvent::USER_CREATED, &RynRegisterDlg::onUserCreated, this);
    connections +=
        client->connectRynEvent(RynEvent::LOGIN_FAILED, &RynRegisterDlg::onLoginFailed, this);
    connections +=
        client->connectRynEvent(RynEvent::LOGGED_OUT, &RynRegisterDlg::onLoggedOut, this);
}

void RynRegisterDlg::disconnectComponents() {
    disconnectFormComponents();
    if (!connected)
        return;
    connected = false;
    emailField->textCtrl->Unbind(wxEVT_TEXT, &RynRegisterDlg::onEmailChanged, this);
    verifyEmailField->textCtrl->Unbind(wxEVT_TEXT, &RynRegisterDlg::onEmailChanged, this);
    connections.clear();
}

void RynRegisterDlg::setEmail(const wxString& email) {
    emailField->changeValue(email);
    verifyEmailField->changeValue(email);
    updateEmailMatchHint();
    updateSubmitButtonState();
}

bool RynRegisterDlg::emailsMatchAndNotEmpty() const {
    return accountdlg::fieldsMatch(emailField, verifyEmailField);
}

bool RynRegisterDlg::isSubmitAllowed() const {
    return emailsMatchAndNotEmpty() && passwordsMatch() && policyCheck->allowsSubmit();
}

void RynRegisterDlg::updateEmailMatchHint() {
    showHint(emailMismatchHint, accountdlg::fieldsDiffer(emailField, verifyEmailField));
}

void RynRegisterDlg::hideHints() {
    PasswordFormDlg::hideHints();
    emailMismatchHint->Hide();
}

void RynRegisterDlg::clearFields() {
    PasswordFormDlg::clearFields();
    verifyEmailField->reset();
}

void RynRegisterDlg::validateAndSubmit() {
    submit(emailField->GetValue() == verifyEmailField->GetValue(),
           "RYN_REGISTER_VALIDATION_FAILED");
}

void RynRegisterDlg::onEmailChanged(wxCommandEvent& event) {
    updateEmailMatchHint();
    updateSubmitButtonState();
    event.Skip();
}

SlotResult RynRegisterDlg::onUserCreated(RynEventSlotData) {
    return SlotResult::NEXT_SLOT;
}

SlotResult RynRegisterDlg::onLoginFailed(RynEventSlotData) {
    if (IsShown())
        CursorManager::getInstance().forceReset();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynRegisterDlg::onLoggedOut(RynEventSlotData) {
    credentials = Credentials();
    clearFields();
    return SlotResult::NEXT_SLOT;
}
