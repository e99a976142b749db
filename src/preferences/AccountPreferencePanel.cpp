/*
 * Shows the user's e-mail, name and address in a form and saves the parts that differ from the
 * loaded copies. Data comes in through requestClientData, which takes name and e-mail at once and
 * asks for the address in the background, and applyClientData, which fills the rows once the
 * address is there. Text events then mark rows as touched and recompute hints and the submit
 * button, while applyingData keeps fills by the code from counting as typing. submit runs up to
 * three blocking updates and afterwards reloads the form. An e-mail change adds a loop around a
 * verification dialog.
 */
#include "preferences/AccountPreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "dialogs/account/RynWaitDlg.h"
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

// Trim changes the string it is called on, so the work is done on a copy. Blanks inside the text
// stay: "  New York " becomes "New York".
wxString trimCopy(const wxString& text) {
    wxString copy = text;
    copy.Trim(true).Trim(false);
    return copy;
}

} // namespace

// The order matters: connectFormEvents reads the input of each row, and those pointers are set
// while buildUi adds the rows.
AccountPreferencePanel* AccountPreferencePanel::create(wxWindow* parent, RynClient* client) {
    auto* page = new AccountPreferencePanel(parent, client);
    page->buildUi();
    page->connectFormEvents();
    return page;
}

AccountPreferencePanel::AccountPreferencePanel(wxWindow* parent, RynClient* client)
    : ServerBackedPreferencePanel(parent, client) {}

// The verification dialog hangs on the surrounding top-level window and not on this page, so it is
// destroyed here explicitly. It is null when no e-mail change got as far as asking for a code.
AccountPreferencePanel::~AccountPreferencePanel() {
    disconnectFormEvents();
    if (verificationDlg != nullptr)
        verificationDlg->Destroy();
}

// Rows appear in the order of these calls, while the fields array is indexed by Row. The screen
// order can therefore change without touching the code that reads the values. A Row value without
// a row here would leave null pointers that connectFormEvents dereferences.
void AccountPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_NAV_ACCOUNT", wxNullColour);
    feedbackBanner = addFeedbackBanner();
    addSubCategory(wxID_ANY, "RYN_EMAIL");
    addWideInputField(EMAIL, true, true);
    addSubCategory(wxID_ANY, "PREF_ACCOUNT_ADDRESS");
    addInputField(LAST_NAME, "PREF_ACCOUNT_LAST_NAME", true);
    addInputField(FIRST_NAME, "PREF_ACCOUNT_FIRST_NAME", true);
    addInputField(INSTITUTION, "PREF_ACCOUNT_INSTITUTION_OPTIONAL", false);
    addInputField(STREET, "PREF_ACCOUNT_STREET", true);
    addInputField(ZIP_CODE, "PREF_ACCOUNT_ZIP_CODE", true);
    addInputField(CITY, "PREF_ACCOUNT_CITY", true);
    addInputField(COUNTRY, "PREF_ACCOUNT_COUNTRY", true);
    // onButton recognises the submit button by this generated id.
    submitButtonId = wxWindow::NewControlId();
    submitButton = addButton(submitButtonId, "PREF_ACCOUNT_SAVE_BUTTON");
    // Stays disabled until data is loaded and updateSubmitButtonState finds a valid change.
    submitButton->Enable(false);
    updatePPI();
}

// Creates a row with its label on the left and records its controls under the given Row. The
// validator is attached for required rows; the institution is the one row added here without it.
void AccountPreferencePanel::addInputField(Row row, const wxString& labelKey, bool required) {
    wxBoxSizer* sizer = addPanel(wxID_ANY, false);
    auto* ctrl = new KaLabeledTextCtrl(sizer->GetContainingWindow(), uiText(labelKey),
                                       KaLabeledTextCtrl::LABEL_LEFT);
    if (required)
        ctrl->getInput()->textCtrl->SetValidator(NonEmptyValidator());
    sizer->Add(ctrl, 0, wxEXPAND, 0);
    fields[row] = {ctrl, ctrl->getInput(), required, false, false};
}

// Like addInputField, but without a label of its own, as the sub-heading above names the row. The
// e-mail check takes precedence over the plain non-empty check, since a text control holds a
// single validator.
void AccountPreferencePanel::addWideInputField(Row row, bool required, bool isEmail) {
    wxBoxSizer* sizer = addPanel(wxID_ANY, false);
    auto* ctrl = new KaLabeledTextCtrl(sizer->GetContainingWindow(), wxString(),
                                       KaLabeledTextCtrl::NO_LABEL);
    if (isEmail)
        ctrl->getInput()->textCtrl->SetValidator(EmailValidator());
    else if (required)
        ctrl->getInput()->textCtrl->SetValidator(NonEmptyValidator());
    sizer->Add(ctrl, 0, wxEXPAND, 0);
    fields[row] = {ctrl, ctrl->getInput(), required, isEmail, false};
}

// Binds text changes of the rows and the client's login, logout and address events. The flag makes
// a second call harmless: bound twice, onTextChanged would run twice per change because it skips
// the event.
void AccountPreferencePanel::connectFormEvents() {
    if (formConnected)
        return;
    formConnected = true;
    for (FieldWidgets& field : fields)
        field.input->textCtrl->Bind(wxEVT_TEXT, &AccountPreferencePanel::onTextChanged, this);
    connections +=
        client().connectRynEvent(RynEvent::LOGGED_IN, &AccountPreferencePanel::onLoggedIn, this);
    connections +=
        client().connectRynEvent(RynEvent::LOGGED_OUT, &AccountPreferencePanel::onLoggedOut, this);
    connections += client().connectRynEvent(RynEvent::USER_ADDRESS_CHANGED,
                                            &AccountPreferencePanel::onUserAddressChanged, this);
}

// Counterpart of connectFormEvents, called by the destructor while the text controls still exist:
// wxWidgets deletes child windows only in the base class destructor. It must undo the same
// bindings that were made there.
void AccountPreferencePanel::disconnectFormEvents() {
    if (!formConnected)
        return;
    formConnected = false;
    for (FieldWidgets& field : fields)
        field.input->textCtrl->Unbind(wxEVT_TEXT, &AccountPreferencePanel::onTextChanged, this);
    connections.clear();
}

// Text events carry the native text control inside the row's input, so that is what is compared.
// The result points into the fields array and is null for a control that belongs to no row.
AccountPreferencePanel::FieldWidgets* AccountPreferencePanel::findFieldByInput(wxObject* native) {
    for (FieldWidgets& field : fields)
        if (field.input->textCtrl == native)
            return &field;
    return nullptr;
}

// Puts the form back to the state in which empty rows show no hint yet: neither a submit attempt
// nor typing counts any more.
void AccountPreferencePanel::resetValidationInteraction() {
    submitAttempted = false;
    for (FieldWidgets& field : fields)
        field.touched = false;
}

// The call does not suppress anything itself. Its callers set applyingData around it, so that text
// events raised by the fill neither mark the row as touched nor refresh hints.
void AccountPreferencePanel::setQuietly(Row row, const std::string& utf8) {
    fields[row].labeledCtrl->setValue(wxString::FromUTF8(utf8));
}

void AccountPreferencePanel::applyDataToForm() {
    setQuietly(LAST_NAME, loadedUser.lastName);
    setQuietly(FIRST_NAME, loadedUser.firstName);
    setQuietly(INSTITUTION, loadedAddress.organization);
    setQuietly(STREET, loadedAddress.street1);
    setQuietly(ZIP_CODE, loadedAddress.zipCode);
    setQuietly(CITY, loadedAddress.city);
    setQuietly(COUNTRY, loadedAddress.country);
    setQuietly(EMAIL, currentEmail);
}

// Disabling takes the submit button along. Enabling leaves it alone, because whether it may be
// pressed also depends on the values; callers follow up with updateSubmitButtonState.
void AccountPreferencePanel::setFormEnabled(bool enable) {
    for (FieldWidgets& field : fields)
        field.labeledCtrl->Enable(enable);
    if (!enable)
        submitButton->Enable(false);
}

// Empties values, hints and the touched state together, so that the blank rows do not light up as
// missing input. Callers hold applyingData during this.
void AccountPreferencePanel::clearForm() {
    for (FieldWidgets& field : fields) {
        field.labeledCtrl->setValue(wxString());
        field.labeledCtrl->clearErrorText();
    }
    resetValidationInteraction();
}

// A row that was not built yet reads as empty text.
wxString AccountPreferencePanel::trimmedValue(Row row) const {
    return fields[row].input == nullptr ? wxString()
                                        : trimCopy(fields[row].labeledCtrl->getValue());
}

std::string AccountPreferencePanel::trimmedUtf8(Row row) const {
    return trimmedValue(row).utf8_string();
}

// Every row but the institution must hold something other than blanks. A text of three spaces
// passes no row, as it is trimmed before the test.
bool AccountPreferencePanel::isFormValid() const {
    for (Row row : {LAST_NAME, FIRST_NAME, STREET, ZIP_CODE, CITY, COUNTRY, EMAIL})
        if (trimmedValue(row).empty())
            return false;
    // The e-mail's own validator sees the untrimmed text: blanks around it make it invalid.
    wxValidator* validator = fields[EMAIL].input->textCtrl->GetValidator();
    return validator == nullptr || validator->Validate(fields[EMAIL].input->textCtrl);
}

// Empty rows get the required hint when forced, after a submit attempt or once touched; an
// untouched empty row is left as it is. A row with text loses its hint.
void AccountPreferencePanel::refreshValidationDisplay(bool force) {
    for (Row row : {LAST_NAME, FIRST_NAME, STREET, ZIP_CODE, CITY, COUNTRY, EMAIL}) {
        FieldWidgets& field = fields[row];
        if (!trimmedValue(row).empty())
            field.labeledCtrl->clearErrorText();
        else if (force || submitAttempted || field.touched)
            field.labeledCtrl->setErrorText(uiText("PREF_ACCOUNT_REQUIRED_HINT"));
    }
    // This must follow the loop, which has just cleared the hint of a non-empty e-mail. Run
    // earlier, the hint for a malformed address would be wiped again. An empty e-mail keeps the
    // required hint instead.
    FieldWidgets& email = fields[EMAIL];
    wxValidator* validator = email.input->textCtrl->GetValidator();
    if (!trimmedValue(EMAIL).empty() && validator != nullptr &&
        !validator->Validate(email.input->textCtrl) && (force || submitAttempted || email.touched))
        email.labeledCtrl->setErrorText(uiText("PREF_ACCOUNT_INVALID_EMAIL_HINT"));
    refresh();
}

// Starts from the loaded user so that data without a row in the form is sent back unchanged; just
// the two names are replaced.
UserDto AccountPreferencePanel::createTargetUser() const {
    UserDto target = loadedUser;
    target.firstName = trimmedUtf8(FIRST_NAME);
    target.lastName = trimmedUtf8(LAST_NAME);
    return target;
}

// Parts without a row, street2 and state, stay at their defaults. They are emptied in
// loadedAddress too, so they cannot make the two addresses differ.
AddressDto AccountPreferencePanel::createTargetAddress() const {
    AddressDto target;
    target.street1 = trimmedUtf8(STREET);
    target.zipCode = trimmedUtf8(ZIP_CODE);
    target.country = trimmedUtf8(COUNTRY);
    target.city = trimmedUtf8(CITY);
    target.organization = trimmedUtf8(INSTITUTION);
    return target;
}

// Lower case on this side matches requestClientData, which lowers the current address as well.
// Retyping the same address in capitals therefore leaves the e-mail unchanged.
std::string AccountPreferencePanel::createTargetEmail() const {
    return trimmedValue(EMAIL).Lower().utf8_string();
}

// Compares the names alone, as nothing else of the user can be edited here.
bool AccountPreferencePanel::userDiffers(const UserDto& target) const {
    return target.firstName != loadedUser.firstName || target.lastName != loadedUser.lastName;
}

// The button is enabled when the user is logged in, data is loaded, the form is valid and at least
// one of name, address and e-mail differs. Has to be called again after any of these changes,
// including after a save has replaced the loaded copies.
void AccountPreferencePanel::updateSubmitButtonState() {
    if (submitButton == nullptr)
        return;
    if (!client().isLoggedIn() || !userDataReady || !isFormValid()) {
        submitButton->Enable(false);
        return;
    }
    submitButton->Enable(userDiffers(createTargetUser()) ||
                         !(createTargetAddress() == loadedAddress) ||
                         createTargetEmail() != currentEmail);
}

void AccountPreferencePanel::onTextChanged(wxCommandEvent& event) {
    // Skipping lets the text control and other handlers see the event too.
    event.Skip();
    if (applyingData)
        return;
    // Touched is set before the hints are refreshed, so a row that was just emptied gets its hint
    // at once.
    if (FieldWidgets* field = findFieldByInput(event.GetEventObject()))
        field->touched = true;
    refreshValidationDisplay(false);
    updateSubmitButtonState();
}

// Takes what the client already holds and starts the request for the address. True means that a
// request is under way, not that the form can be filled; applyClientData decides that.
bool AccountPreferencePanel::requestClientData() {
    resetValidationInteraction();
    if (!client().isLoggedIn()) {
        userDataReady = false;
        return false;
    }
    loadedUser = client().getUser();
    // The credentials are kept in a local because the string view taken from them does not own its
    // characters.
    const Credentials credentials = client().getAccountOperations().getUserCredentials();
    const std::string_view user = credentials.getUser();
    currentEmail = trimCopy(wxString::FromUTF8(user.data(), user.size())).Lower().utf8_string();
    userDataReady = true;
    client().requestUserAddressAsync();
    return true;
}

// Returns false, leaving the form untouched, until the user data and the address are there. An
// account without an address counts as loaded and gives blank address rows.
bool AccountPreferencePanel::applyClientData() {
    if (!userDataReady || !client().hasUserAddressLoaded())
        return false;
    loadedAddress = client().getUserAddress().value_or(AddressDto());
    // The form has no rows for these two parts. Left filled, they would make the loaded address
    // differ from the one built from the rows.
    loadedAddress.street2.clear();
    loadedAddress.state.clear();
    applyingData = true;
    applyDataToForm();
    applyingData = false;
    setFormEnabled(true);
    updateSubmitButtonState();
    refresh();
    return true;
}

// The rows are emptied before they are disabled. With userDataReady false the submit button stays
// off until the next load.
void AccountPreferencePanel::clearClientView() {
    applyingData = true;
    clearForm();
    applyingData = false;
    userDataReady = false;
    setFormEnabled(false);
    updateSubmitButtonState();
}

// Buttons other than submit are left to the base class.
void AccountPreferencePanel::onButton(wxCommandEvent& event) {
    if (event.GetId() == submitButtonId)
        submit();
    else
        PreferencePanel::onButton(event);
}

// Validates, works out which of the three parts changed, and saves those one after the other.
// Hints are forced here, so rows that were never touched also show what they lack.
void AccountPreferencePanel::submit() {
    submitAttempted = true;
    refreshValidationDisplay(true);
    if (!isFormValid()) {
        MessageDlg::notify(getDialogParent(), uiText("PREF_ACCOUNT_VALIDATION_FAILED"));
        return;
    }
    if (!client().isLoggedIn() || !userDataReady)
        return;
    // The returned object lives until the method ends and so spans all the requests below,
    // including the reload.
    const auto scope =
        RynAccountCoordinator::getInstance()->scopedConnectivityParent(getDialogParent());
    // All targets are read before the first request. Later the rows are no reliable source: each
    // successful update writes stored values into them, and the reload empties them.
    const UserDto targetUser = createTargetUser();
    const AddressDto targetAddress = createTargetAddress();
    const std::string targetEmail = createTargetEmail();
    const bool user = userDiffers(targetUser);
    const bool address = !(targetAddress == loadedAddress);
    const bool email = targetEmail != currentEmail;
    if (!user && !address && !email) {
        updateSubmitButtonState();
        return;
    }
    feedbackBanner->hideFeedback();
    // Short-circuit evaluation gives the order and the early stop. With address and e-mail
    // changed, the name is passed over, the address is saved, and the e-mail is requested only if
    // that worked.
    if ((user && !updateUserFailFast(targetUser)) ||
        (address && !updateAddressFailFast(targetAddress)) ||
        (email && !updateEmailFailFast(targetEmail))) {
        refreshFromServer();
        return;
    }
    refreshFromServer();
    // Shown after the reload and only when each changed part was stored.
    feedbackBanner->showFeedback(uiText("PREF_ACCOUNT_UPDATE_SUCCESS"), FeedbackBanner::SUCCESS);
    refresh();
    scrollTo(0, 1);
}

// The update call gives no result of its own, so success is judged by the client's user
// afterwards: it must carry exactly the target names. Errors are cleared first, so that a message
// shown later belongs to this request.
bool AccountPreferencePanel::updateUserFailFast(const UserDto& target) {
    client().clearErrors(RynEvent::KAREC_ERROR);
    if (!RynWaitDlg::perform(getDialogParent(), client(), [target](RynClient& service) {
            service.getAccountOperations().updateUser(target);
        }))
        return false;
    const UserDto stored = client().getUser();
    if (stored.firstName == target.firstName && stored.lastName == target.lastName) {
        // The loaded copy moves on with the save, so the names no longer count as a change.
        loadedUser = stored;
        applyingData = true;
        setQuietly(FIRST_NAME, stored.firstName);
        setQuietly(LAST_NAME, stored.lastName);
        applyingData = false;
        updateSubmitButtonState();
        return true;
    }
    showLatestError(RynEvent::KAREC_ERROR, uiText("PREF_ACCOUNT_UPDATE_USER_FAILED"));
    return false;
}

// Stores the address the service answers with, not the one sent, so later comparisons use the
// service's version of it.
bool AccountPreferencePanel::updateAddressFailFast(const AddressDto& target) {
    for (RynEvent event : {RynEvent::USER_ADDRESS_VALIDATION_FAILED,
                           RynEvent::USER_ADDRESS_ALREADY_EXISTS, RynEvent::USER_ADDRESS_FAILED})
        client().clearErrors(event);
    const std::optional<std::optional<AddressDto>> answered =
        RynWaitDlg::perform<std::optional<AddressDto>>(
            getDialogParent(), client(), [target](RynClient& service) {
                return service.getAccountOperations().saveUserAddress(target);
            });
    // Two levels of optional are told apart: an empty outer one means that the wait dialog brought
    // no answer, and the method ends without a banner. An empty inner one means that no address
    // was saved, and the errors below explain why.
    if (!answered)
        return false;
    const std::optional<AddressDto>& saved = *answered;
    if (saved) {
        loadedAddress = *saved;
        loadedAddress.street2.clear();
        loadedAddress.state.clear();
        applyingData = true;
        setQuietly(INSTITUTION, loadedAddress.organization);
        setQuietly(STREET, loadedAddress.street1);
        setQuietly(ZIP_CODE, loadedAddress.zipCode);
        setQuietly(CITY, loadedAddress.city);
        setQuietly(COUNTRY, loadedAddress.country);
        applyingData = false;
        updateSubmitButtonState();
        return true;
    }
    // The first event in this order that has an error decides the message. Without an error the
    // general failure text is used.
    for (RynEvent event : {RynEvent::USER_ADDRESS_VALIDATION_FAILED, RynEvent::USER_ADDRESS_FAILED,
                           RynEvent::USER_ADDRESS_ALREADY_EXISTS})
        if (lastError(event)) {
            showLatestError(event, uiText("PREF_ACCOUNT_UPDATE_ADDRESS_FAILED"));
            return false;
        }
    showFailureFeedback(uiText("PREF_ACCOUNT_UPDATE_ADDRESS_FAILED"));
    return false;
}

// Used for the first code as well as for repeated ones. codeLength is changed only if the answer
// describes a code; otherwise the caller's value remains, either the default or that of the
// previous request.
bool AccountPreferencePanel::requestEmailChange(const std::string& email, unsigned& codeLength) {
    for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_EMAIL_NOT_POSSIBLE,
                           RynEvent::USER_CREDENTIALS_UPDATE_FAILED,
                           RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS})
        client().clearErrors(event);
    const std::optional<std::optional<UserCredentialsStatusDto>> asked =
        RynWaitDlg::perform<std::optional<UserCredentialsStatusDto>>(
            getDialogParent(), client(), [email](RynClient& service) {
                return service.getAccountOperations().requestUserCredentialsUpdate(
                    Credentials(email, SecretValue()));
            });
    if (!asked)
        return false;
    const std::optional<UserCredentialsStatusDto>& answer = *asked;
    if (answer) {
        // The lower bound is applied while the length is still signed. A length of 0 or -1 becomes
        // 1 instead of wrapping to a huge unsigned number, and 8 stays 8.
        if (answer->hasSecurityCode)
            codeLength = static_cast<unsigned>(std::max(1, answer->securityCode.length));
        return true;
    }
    for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_EMAIL_NOT_POSSIBLE,
                           RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
                           RynEvent::USER_CREDENTIALS_UPDATE_FAILED})
        if (lastError(event)) {
            showLatestError(event, uiText("PREF_ACCOUNT_UPDATE_EMAIL_FAILED"));
            return false;
        }
    showFailureFeedback(uiText("PREF_ACCOUNT_UPDATE_EMAIL_FAILED"));
    return false;
}

// Two stages, request and confirmation. currentEmail changes only after the code was confirmed, so
// a cancelled change still compares against the old address.
bool AccountPreferencePanel::updateEmailFailFast(const std::string& email) {
    unsigned codeLength = DEFAULT_CODE_LENGTH;
    if (!requestEmailChange(email, codeLength))
        return false;
    if (!runEmailVerification(email, codeLength))
        return false;
    currentEmail = email;
    syncStoredCredentialsAfterEmailChange();
    applyingData = true;
    setQuietly(EMAIL, currentEmail);
    applyingData = false;
    updateSubmitButtonState();
    return true;
}

// Opens the dialog until the code is confirmed or the attempt ends. A wrong code returns to the
// dialog, an expired one first requests a new code, and a resend does the same. Other errors end
// the loop with a failure banner.
bool AccountPreferencePanel::runEmailVerification(const std::string& email, unsigned codeLength) {
    wxTopLevelWindow* parent = getDialogParent();
    // Created on first use and reused for later rounds and later e-mail changes; the destructor
    // disposes of it.
    if (verificationDlg == nullptr)
        verificationDlg = RynVerificationDlg::create(parent);
    const wxString shownEmail = wxString::FromUTF8(email);
    for (;;) {
        const int code = verificationDlg->open(shownEmail, codeLength, uiText("RYN_VERIFY_EMAIL"));
        if (code == 5101) {
            showFailureFeedback(uiText("PREF_ACCOUNT_EMAIL_CONFIRMATION_CANCELLED"));
            return false;
        }
        if (code == RynVerificationDlg::RESEND_CODE) {
            if (!requestEmailChange(email, codeLength))
                return false;
            continue;
        }
        if (code != 5100)
            return false;
        // Cleared in every round. Otherwise the wrong-code error of the previous round would still
        // be found below and a correct second entry would be rejected.
        for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_CODE_WRONG,
                               RynEvent::USER_CREDENTIALS_UPDATE_CODE_EXPIRED,
                               RynEvent::USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED,
                               RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
                               RynEvent::USER_CREDENTIALS_UPDATE_FAILED})
            client().clearErrors(event);
        SecurityCode securityCode;
        securityCode.securityCode = verificationDlg->getSecurityCode().utf8_string();
        securityCode.expired = false;
        securityCode.length = 0;
        const std::optional<bool> answered =
            RynWaitDlg::perform<bool>(parent, client(), [securityCode](RynClient& service) {
                return service.getAccountOperations().confirmUserCredentialsUpdate(securityCode);
            });
        if (!answered)
            return false;
        const bool confirmed = *answered;
        // Wrong and expired codes are checked before the plain result, because both allow another
        // try while an unconfirmed result alone ends the attempt.
        if (const auto wrong = lastError(RynEvent::USER_CREDENTIALS_UPDATE_CODE_WRONG)) {
            MessageDlg::notifyKaError(parent, *wrong);
            continue;
        }
        if (const auto expired = lastError(RynEvent::USER_CREDENTIALS_UPDATE_CODE_EXPIRED)) {
            MessageDlg::notifyKaError(parent, *expired);
            if (!requestEmailChange(email, codeLength))
                return false;
            continue;
        }
        for (RynEvent event : {RynEvent::USER_CREDENTIALS_UPDATE_PROCESS_NOT_STARTED,
                               RynEvent::USER_CREDENTIALS_UPDATE_TOO_MANY_REQUESTS,
                               RynEvent::USER_CREDENTIALS_UPDATE_FAILED})
            if (lastError(event)) {
                showLatestError(event, uiText("PREF_ACCOUNT_UPDATE_EMAIL_FAILED"));
                return false;
            }
        if (!confirmed) {
            showFailureFeedback(uiText("PREF_ACCOUNT_UPDATE_EMAIL_FAILED"));
            return false;
        }
        return true;
    }
}

// Does nothing when there are no main preferences or the user does not keep credentials. The
// credentials are read back from the client, so this belongs after the confirmation.
void AccountPreferencePanel::syncStoredCredentialsAfterEmailChange() {
    if (mainPrefs == nullptr || !mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS))
        return;
    const Credentials current = client().getAccountOperations().getUserCredentials();
    if (!SecretStore::getInstance().storeSecret(SECRET_KA, current))
        mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
}

// Empties and locks the form first, so old entries are not editable while the address is being
// fetched. After a logout during the save it stays empty and locked.
void AccountPreferencePanel::refreshFromServer() {
    applyingData = true;
    clearForm();
    applyingData = false;
    setFormEnabled(false);
    if (client().isLoggedIn()) {
        requestClientData();
        applyAvailableClientData();
    } else {
        userDataReady = false;
        updateSubmitButtonState();
    }
}

// Gives a copy of the newest error, or nothing. The client's list is only read, so showLatestError
// can still pick up the same error afterwards.
std::optional<KaRestError> AccountPreferencePanel::lastError(RynEvent event) const {
    const std::vector<KaRestError> errors = client().getErrors(event);
    if (errors.empty())
        return std::nullopt;
    return errors.back();
}

// Prefers the service's own message; the fallback is for the case that no error is at hand.
void AccountPreferencePanel::showLatestError(RynEvent event, const wxString& fallback) {
    const std::optional<KaRestError> error = takeShownError(event);
    showFailureFeedback(error ? Converter::kastr2wxstr(error->getMessage()) : fallback);
}

// The banner sits below the page's heading while the submit button is at the end, so the page is
// scrolled after the message is set.
void AccountPreferencePanel::showFailureFeedback(const wxString& text) {
    if (feedbackBanner == nullptr)
        return;
    feedbackBanner->showFeedback(text, FeedbackBanner::FAILED);
    refresh();
    scrollTo(0, 1);
}

SlotResult AccountPreferencePanel::onLoggedIn(RynEventSlotData) {
    invalidateClientData(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult AccountPreferencePanel::onLoggedOut(RynEventSlotData) {
    clearClientData();
    // A message about the previous account's data must not remain after the logout.
    feedbackBanner->hideFeedback();
    return SlotResult::NEXT_SLOT;
}

SlotResult AccountPreferencePanel::onUserAddressChanged(RynEventSlotData) {
    // A hidden page does not touch its rows here.
    if (isPageShown())
        applyAvailableClientData();
    return SlotResult::NEXT_SLOT;
}
