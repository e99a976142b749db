/*
 * Runs a password change from the two typed fields to the updated credential store. Edits pass
 * through the policy check and the match hint, and both decide with the login state whether the
 * button is enabled. `submit` checks the input again, takes a wiping copy of the password and
 * hands it to `requestUpdate` and then `runVerification`, which may call `requestUpdate` again for
 * a new code. Failures are read from the error lists the client keeps per event, so each request
 * clears its lists first. `resetForm` is the common way back to an empty page and leaves the
 * button to its callers.
 */
#include "preferences/ChangePasswordPreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "files/SecretValue.h"
#include "managers/account/RynAccountCoordinator.h"
#include "platform/secret_store.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

/// The field's text as UTF-8 in a wiping value; the plain text read is wiped.
SecretValue readSecret(const KaLabeledTextCtrl* field) {
    // `getValue` hands out a plain wxString, so the secret is made from it first and the plain
    // copy is wiped straight after. Swapping the two steps would store the wiped text.
    wxString text = field->getValue();
    SecretValue value = SecretValue::fromWxString(text);
    SecretValue::wipe(text);
    return value;
}

/// Overwrites the field's text before it is emptied, without text events.
void wipeField(KaLabeledTextCtrl* field) {
    // The overwrite has the length of the old text: an eight-character password is replaced by
    // eight NUL characters before the field is set to empty. An empty field skips this step but
    // still loses its error text.
    wxString text = field->getValue();
    if (!text.empty())
        field->setValue(wxString(wxT('\0'), text.length()));
    SecretValue::wipe(text);
    field->setValue(wxString());
    field->clearErrorText();
}

} // namespace

// The order is fixed: binding the events needs the fields that `buildUi` creates, and the button's
// state needs the policy check and the button.
ChangePasswordPreferencePanel* ChangePasswordPreferencePanel::create(wxWindow* parent,
                                                                     RynClient* client) {
    auto* page = new ChangePasswordPreferencePanel(parent, client);
    page->buildUi();
    page->connectFormEvents();
    page->updateSubmitButtonState();
    return page;
}

ChangePasswordPreferencePanel::ChangePasswordPreferencePanel(wxWindow* parent, RynClient* client)
    : PreferencePanel(parent), rynClient(client != nullptr ? client : RynClient::getInstance()) {}

// The policy check is told first that the page closes, then the handlers are unbound, and only
// then are the fields wiped. Wiping earlier could run the text handlers on a page that is being
// destroyed. The null checks cover a page whose `buildUi` never ran.
ChangePasswordPreferencePanel::~ChangePasswordPreferencePanel() {
    if (policyCheck)
        policyCheck->closed();
    disconnectFormEvents();
    if (newPasswordField != nullptr)
        wipeField(newPasswordField);
    if (verifyPasswordField != nullptr)
        wipeField(verifyPasswordField);
}

void ChangePasswordPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_CHANGE_PASSWORD_HEADLINE", wxNullColour);
    feedbackBanner = addFeedbackBanner();
    newPasswordField = addPasswordField("PREF_CHANGE_PASSWORD_NEW_LABEL");
    verifyPasswordField = addPasswordField("PREF_CHANGE_PASSWORD_VERIFY_LABEL");

    wxBoxSizer* row = addPanel(wxID_ANY, false);
    policyPanel = new PasswordPolicyPanel(row->GetContainingWindow());
    policyPanel->Hide();
    row->Add(policyPanel, 0, wxEXPAND, 0);
    // The callback captures `this`, which is why the destructor calls `closed` on the check before
    // anything else. A new policy result can change both whether submitting is allowed and the
    // height of the panel, so both are updated.
    policyCheck =
        std::make_unique<PasswordPolicyCheck>(newPasswordField->getInput(), policyPanel, [this] {
            updateSubmitButtonState();
            relayoutPolicyRow();
        });
    policyCheck->reset();

    // The page's own id lets `onButton` tell this button from those the base class handles.
    submitButtonId = wxWindow::NewControlId();
    submitButton = addButton(submitButtonId, "PREF_CHANGE_PASSWORD_SUBMIT_BUTTON");
    submitButton->Enable(false);
    updatePPI();
}

// Works from the inside out: the panel's cached size is dropped, then its row's, and only then are
// the row and the page laid out. Laying out first would use the old heights.
void ChangePasswordPreferencePanel::relayoutPolicyRow() {
    // The panel's lines changed: its row asks for their new height before the page is laid out.
    policyPanel->InvalidateBestSize();
    wxWindow* row = policyPanel->GetParent();
    row->InvalidateBestSize();
    row->Layout();
    refresh();
    policyPanel->Refresh();
}

KaLabeledTextCtrl* ChangePasswordPreferencePanel::addPasswordField(const wxString& labelKey) {
    wxBoxSizer* row = addPanel(wxID_ANY, false);
    auto* field = new KaLabeledTextCtrl(row->GetContainingWindow(), uiText(labelKey),
                                        KaLabeledTextCtrl::LABEL_LEFT, wxTE_PASSWORD);
    field->getInput()->textCtrl->SetValidator(NonEmptyValidator());
    row->Add(field, 0, wxEXPAND, 0);
    return field;
}

// The flag keeps the handlers from being bound twice, which would run each of them twice per
// event. Every Bind here needs its matching Unbind in `disconnectFormEvents`.
void ChangePasswordPreferencePanel::connectFormEvents() {
    if (formConnected)
        return;
    formConnected = true;
    wxTextCtrl* first = newPasswordField->getInput()->textCtrl;
    wxTextCtrl* second = verifyPasswordField->getInput()->textCtrl;
    first->Bind(wxEVT_TEXT, &ChangePasswordPreferencePanel::onPasswordChanged, this);
    first->Bind(wxEVT_KILL_FOCUS, &ChangePasswordPreferencePanel::onPasswordFocusLost, this);
    first->Bind(wxEVT_TEXT_ENTER, &ChangePasswordPreferencePanel::onEnterPressed, this);
    second->Bind(wxEVT_TEXT, &ChangePasswordPreferencePanel::onVerifyPasswordChanged, this);
    second->Bind(wxEVT_TEXT_ENTER, &ChangePasswordPreferencePanel::onEnterPressed, this);
    Bind(wxEVT_SHOW, &ChangePasswordPreferencePanel::onShown, this);
    connections += rynClient->connectRynEvent(RynEvent::LOGGED_OUT,
                                              &ChangePasswordPreferencePanel::onLoggedOut, this);
}

void ChangePasswordPreferencePanel::disconnectFormEvents() {
    if (!formConnected)
        return;
    formConnected = false;
    wxTextCtrl* first = newPasswordField->getInput()->textCtrl;
    wxTextCtrl* second = verifyPasswordField->getInput()->textCtrl;
    first->Unbind(wxEVT_TEXT, &ChangePasswordPreferencePanel::onPasswordChanged, this);
    first->Unbind(wxEVT_KILL_FOCUS, &ChangePasswordPreferencePanel::onPasswordFocusLost, this);
    first->Unbind(wxEVT_TEXT_ENTER, &ChangePasswordPreferencePanel::onEnterPressed, this);
    second->Unbind(wxEVT_TEXT, &ChangePasswordPreferencePanel::onVerifyPasswordChanged, this);
    second->Unbind(wxEVT_TEXT_ENTER, &ChangePasswordPreferencePanel::onEnterPressed, this);
    Unbind(wxEVT_SHOW, &ChangePasswordPreferencePanel::onShown, this);
    // Ends the logout subscription, so a later logout cannot call into a destroyed page.
    connections.clear();
}

// Both plain copies are wiped before the result is returned, so there is a single exit once they
// are read. Two empty fields are equal but still give false.
bool ChangePasswordPreferencePanel::passwordsMatchAndNotEmpty() const {
    if (newPasswordField == nullptr || verifyPasswordField == nullptr)
        return false;
    wxString first = newPasswordField->getValue();
    wxString second = verifyPasswordField->getValue();
    const bool match = !first.empty() && first.length() == second.length() && first == second;
    SecretValue::wipe(first);
    SecretValue::wipe(second);
    return match;
}

// `buildUi` resets the policy check before the button exists, and the check's callback leads here,
// hence the null test. All three conditions must hold: matching fields alone do not enable the
// button after a logout or while the policy check refuses.
void ChangePasswordPreferencePanel::updateSubmitButtonState() {
    if (submitButton == nullptr)
        return;
    submitButton->Enable(rynClient->isLoggedIn() && passwordsMatchAndNotEmpty() &&
                         policyCheck->allowsSubmit());
}

// An empty field counts as not yet typed, so it brings no hint. With "abc" and "" the error stays
// empty although the button is off; with "abc" and "ab" the hint appears. Passing an empty string
// removes an earlier hint.
void ChangePasswordPreferencePanel::updatePasswordMatchHint() {
    wxString first = newPasswordField->getValue();
    wxString second = verifyPasswordField->getValue();
    const bool differ = !first.empty() && !second.empty() && first != second;
    SecretValue::wipe(first);
    SecretValue::wipe(second);
    verifyPasswordField->setErrorText(differ ? uiText("RYN_PASSWORDS_DO_NOT_MATCH") : wxString());
}

// The policy check hears of the new text before the button's state is computed, because
// `allowsSubmit` is asked there and must refer to this text. `Skip` lets the control process the
// event as well.
void ChangePasswordPreferencePanel::onPasswordChanged(wxCommandEvent& event) {
    policyCheck->textChanged();
    updatePasswordMatchHint();
    updateSubmitButtonState();
    event.Skip();
}

// The policy check watches only the first field, so this handler leaves it alone.
void ChangePasswordPreferencePanel::onVerifyPasswordChanged(wxCommandEvent& event) {
    updatePasswordMatchHint();
    updateSubmitButtonState();
    event.Skip();
}

// `Skip` is needed here: native controls rely on getting the focus event themselves.
void ChangePasswordPreferencePanel::onPasswordFocusLost(wxFocusEvent& event) {
    policyCheck->focusLost();
    event.Skip();
}

// Enter arrives even while the button is disabled, so `submit` does its own checks.
void ChangePasswordPreferencePanel::onEnterPressed(wxCommandEvent&) {
    submit();
}

void ChangePasswordPreferencePanel::onShown(wxShowEvent& event) {
    // A hidden page keeps no typed password.
    if (event.GetEventObject() == this && !event.IsShown()) {
        // Emptying the fields does not by itself disable the button, so its state is computed
        // again right after.
        resetForm();
        updateSubmitButtonState();
    }
    event.Skip();
}

void ChangePasswordPreferencePanel::reloadData() {
    resetForm();
    updateSubmitButtonState();
}

void ChangePasswordPreferencePanel::onButton(wxCommandEvent& event) {
    if (event.GetId() == submitButtonId)
        submit();
    else
        PreferencePanel::onButton(event);
}

// The panel and the banner are hidden last, after the reset of the check and the wiping, so
// nothing those steps show remains. A caller that wants to show a message must do so after this
// call.
void ChangePasswordPreferencePanel::resetForm() {
    policyCheck->reset();
    wipeField(newPasswordField);
    wipeField(verifyPasswordField);
    policyPanel->Hide();
    feedbackBanner->hideFeedback();
    refresh();
}

void ChangePasswordPreferencePanel::submit() {
    if (!rynClient->isLoggedIn())
        return;
    feedbackBanner->hideFeedback();
    refresh();
    wxString first = newPasswordField->getValue();
    wxString second = verifyPasswordField->getValue();
    // Repeats the button's conditions because Enter bypasses the button. The plain copies are
    // wiped before the branch, so the refused path leaves none behind either.
    const bool accepted = !first.empty() && first == second && policyCheck->allowsSubmit();
    SecretValue::wipe(first);
    SecretValue::wipe(second);
    if (!accepted) {
        MessageDlg::notify(getDialogParent(), uiText("RYN_PASSWORD_LOSS_VALIDATION_FAILED"));
        return;
    }
    // The flow works on this copy and not on the fields: a logout or hiding the page empties them
    // while a dialog is open, and a resend needs the same password again.
    const SecretValue password = readSecret(newPasswordField);
    // Must stay a named local: it lives until `submit` returns and so covers both requests and the
    // code dialog.
    const auto scope =
        RynAccountCoordinator::getInstance()->scopedConnectivityParent(getDialogParent());
    unsigned codeLength = DEFAULT_CODE_LENGTH;
    // The verification runs only after a successful start, with the code length that start may
    // have set. When either step fails, the typed passwords are not cleared here, so the user can
    // try again.
    if (!requestUpdate(password, codeLength) || !runVerification(password, codeLength))
        return;
    // Comes after the confirmation because it reads the client's current credentials and not the
    // form.
    syncStoredCredentialsAfterPasswordChange();
    resetForm();
    updateSubmitButtonState();
    // Shown after `resetForm`, which hides the banner; the other way round the success message
    // would vanish at once.
    feedbackBanner->showFeedback(uiText("RYN_PASSWORD_LOSS_SUCCESSFUL_MESSAGE"),
                                 FeedbackBanner::SUCCESS);
    refresh();
    scrollTo(0, 1);
}

// `back` takes the error recorded last. The empty list is tested first because `back` on an empty
// vector is undefined.
std::optional<KaRestError> ChangePasswordPreferencePanel::lastError(RynEvent event) const {
    const std::vector<KaRestError> errors = rynClient->getErrors(event);
    if (errors.empty())
        return std::nullopt;
    return errors.back();
}

bool ChangePasswordPreferencePanel::requestUpdate(const SecretValue& password,
                                                  unsigned& codeLength) {
    // An error left by an earlier attempt would otherwise be reported below as the outcome of this
    // one.
    for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_PASSWORD_POLICY_VIOLATED,
                           RynEvent::USER_CREDENTIALS_UPDATE_FAILED,
                           RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS})
        rynClient->clearErrors(event);
    // The update pairs the current login name with the new password. The lambda holds its own copy
    // of it and does not depend on this function's locals.
    const Credentials current = rynClient->getAccountOperations().getUserCredentials();
    const Credentials update(current.getUser(), SecretValue(password));
    const std::optional<std::optional<UserCredentialsStatusDto>> asked =
        RynWaitDlg::perform<std::optional<UserCredentialsStatusDto>>(
            getDialogParent(), *rynClient, [update](RynClient& service) {
                return service.getAccountOperations().requestUserCredentialsUpdate(update);
            });
    // Two levels of optional: an empty outer one means the wait ended without a result, and the
    // banner is not touched here. An empty inner one means the call finished without a status, and
    // the recorded errors then tell why.
    if (!asked)
        return false;
    const std::optional<UserCredentialsStatusDto>& answer = *asked;
    if (answer) {
        // A length of 8 is taken as it is, while 0 or a negative length becomes 1. Without a code
        // in the answer the caller's value stays: 6 at first, on a resend whatever the last
        // request set.
        if (answer->hasSecurityCode)
            codeLength = static_cast<unsigned>(std::max(1, answer->securityCode.length));
        return true;
    }
    // The first event with an error wins, so the policy violation and the request limit come
    // before the general failure and give the more precise message.
    for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_PASSWORD_POLICY_VIOLATED,
                           RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
                           RynEvent::USER_CREDENTIALS_UPDATE_FAILED})
        if (lastError(event)) {
            showLatestError(event, uiText("PREF_CHANGE_PASSWORD_FAILED"));
            return false;
        }
    showFailureFeedback(uiText("PREF_CHANGE_PASSWORD_FAILED"));
    return false;
}

// One dialog serves all rounds of the loop. A resend and a wrong code go round again; every other
// outcome leaves by `break`, never by `return`, so that the dialog is destroyed at the end.
bool ChangePasswordPreferencePanel::runVerification(const SecretValue& password,
                                                    unsigned codeLength) {
    const Credentials credentials = rynClient->getAccountOperations().getUserCredentials();
    const std::string_view user = credentials.getUser();
    // The size is passed along because a string_view need not end with a NUL.
    const wxString email = wxString::FromUTF8(user.data(), user.size());
    wxTopLevelWindow* parent = getDialogParent();
    RynVerificationDlg* dialog = RynVerificationDlg::create(parent);
    bool succeeded = false;
    for (;;) {
        const int code =
            dialog->open(email, codeLength, uiText("PREF_CHANGE_PASSWORD_VERIFY_TITLE"));
        if (code == 5101) {
            showFailureFeedback(uiText("PREF_CHANGE_PASSWORD_CONFIRMATION_CANCELLED"));
            break;
        }
        if (code == RynVerificationDlg::RESEND_CODE) {
            // Repeats the whole request with the same password. It may change `codeLength`, which
            // the next `open` then uses; a failed request has set its own message where it has
            // one.
            if (!requestUpdate(password, codeLength))
                break;
            continue;
        }
        if (code != 5100)
            break;
        // Cleared in every round: a wrong-code error from the previous try would otherwise reject
        // a correct code now.
        for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_CODE_WRONG,
                               RynEvent::USER_CREDENTIALS_UPDATE_CODE_EXPIRED,
                               RynEvent::USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED,
                               RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
                               RynEvent::USER_CREDENTIALS_UPDATE_FAILED})
            rynClient->clearErrors(event);
        SecurityCode securityCode;
        securityCode.securityCode = dialog->getSecurityCode().utf8_string();
        securityCode.expired = false;
        securityCode.length = 0;
        const std::optional<bool> answered =
            RynWaitDlg::perform<bool>(parent, *rynClient, [securityCode](RynClient& service) {
                return service.getAccountOperations().confirmUserCredentialsUpdate(securityCode);
            });
        if (!answered)
            break;
        const bool confirmed = *answered;
        // Checked before the other results because it is the one failure that lets the user try
        // again: the message appears and the dialog opens once more.
        if (const auto wrong = lastError(RynEvent::USER_CREDENTIALS_UPDATE_CODE_WRONG)) {
            MessageDlg::notifyKaError(parent, *wrong);
            continue;
        }
        bool failed = false;
        // A recorded error outweighs the answer: if the service returns true but the expired-code
        // event holds an error, the result is still false.
        for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_CODE_EXPIRED,
                               RynEvent::USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED,
                               RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
                               RynEvent::USER_CREDENTIALS_UPDATE_FAILED})
            if (lastError(event)) {
                showLatestError(event, uiText("PREF_CHANGE_PASSWORD_FAILED"));
                failed = true;
                break;
            }
        // Covers a refusal for which no error was recorded, so the user does not face a closed
        // dialog without a reason.
        if (!failed && !confirmed)
            showFailureFeedback(uiText("PREF_CHANGE_PASSWORD_FAILED"));
        succeeded = !failed && confirmed;
        break;
    }
    dialog->Destroy();
    return succeeded;
}

void ChangePasswordPreferencePanel::syncStoredCredentialsAfterPasswordChange() {
    if (mainPrefs == nullptr)
        return;
    SecretStore& store = SecretStore::getInstance();
    // When storing fails, the preference is switched off so that it does not go on promising
    // stored credentials. With the preference off, a stored entry is deleted, since it would hold
    // the old password.
    if (mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS)) {
        const Credentials current = rynClient->getAccountOperations().getUserCredentials();
        if (!store.storeSecret(SECRET_KA, current))
            mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
    } else {
        store.deleteSecret(SECRET_KA);
    }
}

// The fallback applies only when no error is recorded under the event; otherwise the error's own
// message is shown.
void ChangePasswordPreferencePanel::showLatestError(RynEvent event, const wxString& fallback) {
    const std::optional<KaRestError> error = lastError(event);
    showFailureFeedback(error ? Converter::kastr2wxstr(error->getMessage()) : fallback);
}

void ChangePasswordPreferencePanel::showFailureFeedback(const wxString& text) {
    feedbackBanner->showFeedback(text, FeedbackBanner::FAILED);
    refresh();
    // The banner sits at the top, right under the heading, and would be out of sight on a page
    // scrolled down to the button.
    scrollTo(0, 1);
}

SlotResult ChangePasswordPreferencePanel::onLoggedOut(RynEventSlotData) {
    resetForm();
    updateSubmitButtonState();
    return SlotResult::NEXT_SLOT;
}
