#include "dialogs/account/PasswordFormDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

const BaseSize<int> FORM_DIALOG_WIDTH = BaseSize<int>(560).xsmall(460);

} // namespace

PasswordFormDlg::PasswordFormDlg(wxTopLevelWindow* parent, const wxString& windowTitle)
    : wxDialog(parent, wxID_ANY, windowTitle, wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this) {
    accountdlg::applyDialogSettings(*this);
}

PasswordFormDlg::~PasswordFormDlg() {
    disconnectFormComponents();
}

void PasswordFormDlg::createEmailComponents() {
    closeButton = accountdlg::createCloseButton(getContentPanel());
    emailCaption = createCaptionLabel(uiText("RYN_EMAIL"));
    emailField = createTextCtrl(accountdlg::EMAIL_FIELD_ID);
    emailField->textCtrl->SetValidator(EmailValidator());
    setFocusWindowAfterShow(emailField->textCtrl);
}

void PasswordFormDlg::createFormComponents(const wxString& passwordCaptionText, int verifyId,
                                           int submitId, const wxString& submitLabel) {
    wxPanel* content = getContentPanel();
    passwordCaption = createCaptionLabel(passwordCaptionText);
    passwordField = accountdlg::createPasswordField(content, accountdlg::PASSWORD_FIELD_ID);
    verifyPasswordCaption = createCaptionLabel(uiText("RYN_VERIFY_PASSWORD"));
    verifyPasswordField = accountdlg::createPasswordField(content, verifyId);
    passwordMismatchHint =
        accountdlg::createMismatchHint(content, uiText("RYN_PASSWORDS_DO_NOT_MATCH"));
    policyPanel = new PasswordPolicyPanel(content);
    policyCheck = std::make_unique<PasswordPolicyCheck>(passwordField, policyPanel, [this] {
        updateSubmitButtonState();
        relayout();
    });
    rememberToggle = accountdlg::createRememberToggle(content);
    submitButtonId = submitId;
    submitButton = createButton(submitId, submitLabel, Theme::SERVICE_ACTION);
}

wxBoxSizer* PasswordFormDlg::createColumn(const wxString& heading) {
    titleLabel = accountdlg::createTitleLabel(*this, heading);
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(
        column->Add(accountdlg::createHeaderRow(titleLabel, closeButton), 0, wxEXPAND | wxBOTTOM),
        ITEM_HEIGHT_BASE);
    return column;
}

void PasswordFormDlg::addRow(wxBoxSizer* column, wxWindow* window, const BaseSize<int>& below) {
    addScalableBorderItem(column->Add(window, 0, wxEXPAND | wxBOTTOM), below);
}

void PasswordFormDlg::finishLayout(wxBoxSizer* column) {
    addScalableBorderItem(column->Add(rememberToggle, 0, wxALIGN_LEFT | wxTOP | wxBOTTOM),
                          DIALOG_ROW_SPACE_BASE);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(submitButton, 1, wxEXPAND, 0);
    column->Add(buttonRow, 0, wxEXPAND, 0);
    getStyles()->setScaledWidth(FORM_DIALOG_WIDTH);
    getContentPanel()->SetSizer(column);
    setPadding(ITEM_HEIGHT_BASE);
    updatePPI();
}

void PasswordFormDlg::connectFormComponents() {
    if (formConnected)
        return;
    formConnected = true;
    Bind(wxEVT_BUTTON, &PasswordFormDlg::onSubmitButton, this, submitButtonId);
    Bind(wxEVT_TEXT_ENTER, &PasswordFormDlg::onEnterPressed, this);
    passwordField->textCtrl->Bind(wxEVT_TEXT, &PasswordFormDlg::onPasswordChanged, this);
    passwordField->textCtrl->Bind(wxEVT_KILL_FOCUS, &PasswordFormDlg::onPasswordFocusLost, this);
    verifyPasswordField->textCtrl->Bind(wxEVT_TEXT, &PasswordFormDlg::onVerifyPasswordChanged,
                                        this);
    formConnections += closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                          &PasswordFormDlg::onCloseButton, this);
}

void PasswordFormDlg::disconnectFormComponents() {
    if (!formConnected)
        return;
    formConnected = false;
    Unbind(wxEVT_BUTTON, &PasswordFormDlg::onSubmitButton, this, submitButtonId);
    Unbind(wxEVT_TEXT_ENTER, &PasswordFormDlg::onEnterPressed, this);
    passwordField->textCtrl->Unbind(wxEVT_TEXT, &PasswordFormDlg::onPasswordChanged, this);
    passwordField->textCtrl->Unbind(wxEVT_KILL_FOCUS, &PasswordFormDlg::onPasswordFocusLost, this);
    verifyPasswordField->textCtrl->Unbind(wxEVT_TEXT, &PasswordFormDlg::onVerifyPasswordChanged,
                                          this);
    formConnections.clear();
}

void PasswordFormDlg::showStoreCredentialsCheckBox(bool show) {
    rememberToggle->Show(show);
    if (IsShown())
        relayout();
}

bool PasswordFormDlg::hasToStoreCredentials() const {
    return rememberToggle->isSelected();
}

void PasswordFormDlg::updateSubmitButtonState() {
    submitButton->Enable(isSubmitAllowed());
}

bool PasswordFormDlg::passwordsMatch() const {
    return accountdlg::fieldsMatch(passwordField, verifyPasswordField);
}

void PasswordFormDlg::showHint(KaExtendedLabel* hint, bool shown) {
    if (accountdlg::showHint(hint, shown))
        relayout();
}

void PasswordFormDlg::updatePasswordMatchHint() {
    showHint(passwordMismatchHint, accountdlg::fieldsDiffer(passwordField, verifyPasswordField));
}

void PasswordFormDlg::submit(bool inputAccepted, const wxString& refusedTextKey) {
    const bool valid = accountdlg::validateFields(getContentPanel());
    if (valid && inputAccepted && passwordsMatch() && policyCheck->allowsSubmit()) {
        credentials =
            Credentials(accountdlg::readUtf8(emailField), accountdlg::readSecret(passwordField));
        ok();
        return;
    }
    accountdlg::refuse(*this, refusedTextKey);
    passwordField->reset();
    verifyPasswordField->reset();
    updatePasswordMatchHint();
    updateSubmitButtonState();
}

void PasswordFormDlg::hideHints() {
    passwordMismatchHint->Hide();
}

void PasswordFormDlg::clearFields() {
    emailField->reset();
    passwordField->reset();
    verifyPasswordField->reset();
}

void PasswordFormDlg::beforeOpen() {
    credentials = Credentials();
    policyCheck->opened();
    hideHints();
    updateSubmitButtonState();
    relayout();
}

void PasswordFormDlg::beforeClose() {
    policyCheck->closed();
    clearFields();
    hideHints();
    // A prefilled e-mail of this opening moved the focus to the password; the next opening
    // starts at the e-mail again unless it is prefilled too.
    setFocusWindowAfterShow(emailField->textCtrl);
}

void PasswordFormDlg::onSubmitButton(wxCommandEvent&) {
    validateAndSubmit();
}

void PasswordFormDlg::onEnterPressed(wxCommandEvent& event) {
    if (event.GetEventObject() != verifyPasswordField->textCtrl) {
        event.Skip();
        return;
    }
    validateAndSubmit();
}

void PasswordFormDlg::onPasswordChanged(wxCommandEvent& event) {
    policyCheck->textChanged();
    updatePasswordMatchHint();
    updateSubmitButtonState();
    event.Skip();
}

void PasswordFormDlg::onVerifyPasswordChanged(wxCommandEvent& event) {
    updatePasswordMatchHint();
    updateSubmitButtonState();
    event.Skip();
}

void PasswordFormDlg::onPasswordFocusLost(wxFocusEvent& event) {
    policyCheck->focusLost();
    event.Skip();
}

SlotResult PasswordFormDlg::onCloseButton(KaButtonActionSlotData) {
    cancel();
    return SlotResult::NEXT_SLOT;
}
