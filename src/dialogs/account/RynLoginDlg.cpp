/*
 * Collects an e-mail address and a password and either hands them to the caller or runs the login
 * itself while the dialog stays open. Without a client from runLoginWith, a valid form simply ends
 * the dialog with ok. With one, validateAndLogin sets the busy state and starts the login, and the
 * client's LOGGED_IN and LOGIN_ENDED events decide how the dialog closes. The flags busy and
 * cancelling steer all of this: a cancel only asks the client to stop, and the dialog then waits
 * for the end event unless it is closed from outside.
 */
#include "dialogs/account/RynLoginDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"
#include "pgf/wxPGFComponent.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

const BaseSize<int> LOGIN_DIALOG_WIDTH = BaseSize<int>(560).xsmall(460);

} // namespace

// The order is fixed: layout and connection use the controls that createComponents makes.
RynLoginDlg* RynLoginDlg::create(wxTopLevelWindow* parent) {
    auto* dialog = new RynLoginDlg(parent);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    return dialog;
}

RynLoginDlg::RynLoginDlg(wxTopLevelWindow* parent)
    : wxDialog(parent, wxID_ANY, uiText("RYN_LOGIN"), wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this) {
    accountdlg::applyDialogSettings(*this);
}

RynLoginDlg::~RynLoginDlg() {
    disconnectComponents();
}

void RynLoginDlg::createComponents() {
    wxPanel* content = getContentPanel();
    closeButton = accountdlg::createCloseButton(content);
    emailCaption = createCaptionLabel(uiText("RYN_ACCOUNT_EMAIL"));
    emailField = createTextCtrl(accountdlg::EMAIL_FIELD_ID);
    // The validator sits on the inner text control; validateAndLogin has the content panel's
    // fields checked before it reads them.
    emailField->textCtrl->SetValidator(EmailValidator());
    passwordCaption = createCaptionLabel(uiText("RYN_PASSWORD"));
    passwordField = accountdlg::createPasswordField(content, accountdlg::PASSWORD_FIELD_ID);
    rememberToggle = accountdlg::createRememberToggle(content);
    loginButton = createButton(LOGIN_BUTTON_ID, uiText("RYN_DO_LOGIN"), Theme::SERVICE_ACTION);
    cancelLoginButton = createButton(wxID_ANY, uiText("CANCEL"), Theme::SERVICE_ACTION);
    // The cancel button and the busy text exist from the start but stay hidden until
    // setBusy(true).
    cancelLoginButton->Hide();
    busyLabel = createCaptionLabel(uiText("RYN_LOGIN_BUSY"));
    busyLabel->Hide();
    passwordLostLink = accountdlg::createLink(content, wxID_ANY, uiText("RYN_PASSWORD_LOST"),
                                              MANAGER_HEADLINE_TEXT_CLR, *wxWHITE);
    noAccountText = accountdlg::createLink(content, wxID_ANY, uiText("RYN_NO_ACCOUNT"), *wxWHITE);
    registerLink = accountdlg::createLink(content, REGISTER_LINK_ID, uiText("RYN_REGISTER"),
                                          RYN_BG_CLR, RYN_BG_HOVER_CLR);
}

void RynLoginDlg::layoutComponents() {
    getStyles()->setScaledWidth(LOGIN_DIALOG_WIDTH);
    titleLabel = accountdlg::createTitleLabel(*this, uiText("RYN_ACCOUNT"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(
        column->Add(accountdlg::createHeaderRow(titleLabel, closeButton), 0, wxEXPAND | wxBOTTOM),
        ITEM_HEIGHT_BASE);
    addScalableBorderItem(column->Add(emailCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    addScalableBorderItem(column->Add(emailField, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
    addScalableBorderItem(column->Add(passwordCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    column->Add(passwordField, 0, wxEXPAND, 0);
    addScalableBorderItem(column->Add(rememberToggle, 0, wxALIGN_LEFT | wxTOP | wxBOTTOM),
                          DIALOG_ROW_SPACE_BASE);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    addScalableBorderItem(column->Add(busyLabel, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    // Both buttons have proportion 1, but setBusy shows just one of them at a time. A sizer skips
    // hidden windows, so the visible one fills the row.
    buttonRow->Add(loginButton, 1, wxEXPAND, 0);
    buttonRow->Add(cancelLoginButton, 1, wxEXPAND, 0);
    column->Add(buttonRow, 0, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    auto* lostRow = new wxBoxSizer(wxHORIZONTAL);
    lostRow->AddStretchSpacer(1);
    lostRow->Add(passwordLostLink, 0, 0, 0);
    column->Add(lostRow, 0, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    auto* registerRow = new wxBoxSizer(wxHORIZONTAL);
    registerRow->Add(noAccountText, 0, 0, 0);
    addScalableSpacer(registerRow, BUTTON_SPACE_BASE);
    registerRow->Add(registerLink, 0, 0, 0);
    column->Add(registerRow, 0, 0, 0);
    getContentPanel()->SetSizer(column);
    setPadding(ITEM_HEIGHT_BASE);
    // These three painted components get their updatePPI before the dialog's own.
    for (wxPGFComponent* component : {passwordLostLink, noAccountText, registerLink})
        component->updatePPI();
    updatePPI();
}

void RynLoginDlg::connectComponents() {
    if (connected)
        return;
    connected = true;
    Bind(wxEVT_BUTTON, &RynLoginDlg::onLoginButton, this, LOGIN_BUTTON_ID);
    Bind(wxEVT_TEXT_ENTER, &RynLoginDlg::onEnterPressed, this);
    connections += passwordLostLink->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                           &RynLoginDlg::onPasswordLost, this);
    connections += registerLink->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                       &RynLoginDlg::onRegister, this);
    connections += closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                      &RynLoginDlg::onCloseButton, this);
    // Shares the slot of the close button: while busy, that slot cancels the login and not the
    // dialog.
    connections += cancelLoginButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                            &RynLoginDlg::onCloseButton, this);
    // This listens to the process-wide client, whichever client runLoginWith was given.
    connections += RynClient::getInstance()->connectRynEvent(RynEvent::LOGGED_OUT,
                                                             &RynLoginDlg::onLoggedOut, this);
}

void RynLoginDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    // Unbind finds a handler only with the same event, method, object and id as in Bind.
    Unbind(wxEVT_BUTTON, &RynLoginDlg::onLoginButton, this, LOGIN_BUTTON_ID);
    Unbind(wxEVT_TEXT_ENTER, &RynLoginDlg::onEnterPressed, this);
    connections.clear();
    // The login events are connected in runLoginWith, not in connectComponents, but they must end
    // here too.
    loginConnections.clear();
}

// Sets the client that runs the login, or null to let the dialog only collect credentials. The old
// connections go first, so a former client no longer reaches this dialog. While busy, loginClient
// is used without a null test, so the client may be changed only between logins. beforeStart gets
// the credentials and the remember choice just before each start.
void RynLoginDlg::runLoginWith(RynClient* client,
                               std::function<void(const Credentials&, bool)> beforeStart) {
    loginConnections.clear();
    loginClient = client;
    beforeLoginStart = std::move(beforeStart);
    if (client == nullptr)
        return;
    loginConnections +=
        client->connectRynEvent(RynEvent::LOGGED_IN, &RynLoginDlg::onLoginLoggedIn, this);
    loginConnections +=
        client->connectRynEvent(RynEvent::LOGIN_ENDED, &RynLoginDlg::onLoginEnded, this);
}

void RynLoginDlg::setBusy(bool value) {
    busy = value;
    // Leaving the busy state also ends a cancel, so the next login starts with both flags fresh.
    // This comes before the label is set, as the label's text depends on it.
    if (!value)
        cancelling = false;
    // The inputs and both links are locked, so the credentials cannot be edited and no link can
    // close the dialog in mid-login.
    for (wxWindow* input : std::initializer_list<wxWindow*>{
             emailField, passwordField, rememberToggle, passwordLostLink, registerLink})
        input->Enable(!value);
    busyLabel->setLabel(uiText(cancelling ? "RYN_LOGIN_CANCELLING" : "RYN_LOGIN_BUSY"));
    busyLabel->Show(value);
    loginButton->Show(!value);
    cancelLoginButton->Show(value);
    // Enabled again for each new login, because cancelRunningLogin disables it.
    cancelLoginButton->Enable(value);
    // The focus moves to the button that is still usable, as the login button has just been hidden
    // and the fields disabled.
    if (value)
        cancelLoginButton->SetFocus();
    if (IsShown())
        relayout();
}

void RynLoginDlg::cancelRunningLogin() {
    // A second press, Escape or close during a cancel does nothing, so the client is asked once
    // per login.
    if (!busy || cancelling)
        return;
    cancelling = true;
    busyLabel->setLabel(uiText("RYN_LOGIN_CANCELLING"));
    cancelLoginButton->Enable(false);
    if (IsShown())
        relayout();
    // Comes last: if the client reports the end during this call, onLoginEnded already finds
    // cancelling set. The busy state stays until that event arrives.
    loginClient->cancelLogin();
}

SlotResult RynLoginDlg::onLoginLoggedIn(RynEventSlotData) {
    // Another login's (one this login was kept behind) is not this login's.
    if (busy && !cancelling && !loginClient->hasKeptLogin()) {
        // Cleared before closing, so the LOGIN_ENDED that follows finds busy false and is ignored.
        setBusy(false);
        ok();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult RynLoginDlg::onLoginEnded(RynEventSlotData) {
    // The end of an earlier login the client kept this one behind is not this login's.
    if (!busy || loginClient->isLoginUnderWay())
        return SlotResult::NEXT_SLOT;
    // Read before setBusy(false), which clears the flag.
    const bool cancelled = cancelling;
    setBusy(false);
    // The client's state outranks the cancel: a login that completed before the cancel took hold
    // still closes with ok. Otherwise the code tells a cancelled login from a failed one.
    if (loginClient->isLoggedIn())
        ok();
    else
        close(cancelled ? CANCEL_CODE : LOGIN_FAILED_CODE);
    return SlotResult::NEXT_SLOT;
}

void RynLoginDlg::beforeCancel() {
    // A close from outside while the login runs (the program's end): the login stops, the
    // dialog does not wait for it.
    if (busy) {
        // A cancel already under way is not sent twice. Clearing busy afterwards makes a late
        // LOGIN_ENDED pass without effect on the closing dialog.
        if (!cancelling)
            loginClient->cancelLogin();
        setBusy(false);
    }
}

void RynLoginDlg::onCharHook(wxKeyEvent& event) {
    // While busy, Escape stops the login and is consumed here; otherwise the base class handles
    // the key.
    if (busy && event.GetKeyCode() == WXK_ESCAPE) {
        cancelRunningLogin();
        return;
    }
    KaDialogBase::onCharHook(event);
}

void RynLoginDlg::onClose(wxCloseEvent& event) {
    // A close that can be refused becomes a cancel of the login, and the dialog stays until the
    // login has ended. One that cannot be refused goes straight to the base class.
    if (busy && event.CanVeto()) {
        event.Veto();
        cancelRunningLogin();
        return;
    }
    KaDialogBase::onClose(event);
}

void RynLoginDlg::showStoreCredentialsCheckBox(bool show) {
    rememberToggle->Show(show);
    if (IsShown())
        relayout();
}

void RynLoginDlg::setHasToStoreCredentials(bool value) {
    rememberToggle->setSelected(value);
}

bool RynLoginDlg::hasToStoreCredentials() const {
    return rememberToggle->isSelected();
}

// Fills both fields for the next opening. The plain copy of the password is wiped once the field
// has it, and the flag tells beforeOpen to keep the fields.
void RynLoginDlg::setCredentials(const Credentials& prefill) {
    emailField->changeValue(wxString::FromUTF8(prefill.getUser().data(), prefill.getUser().size()));
    wxString password = prefill.getPassword().toWxString();
    passwordField->changeValue(password);
    SecretValue::wipe(password);
    credentialsPrefilled = true;
}

wxString RynLoginDlg::getEmail() const {
    return emailField->GetValue();
}

void RynLoginDlg::beforeOpen() {
    // Credentials of an earlier run must not be taken for an answer of this one.
    credentials = Credentials();
    // The prefill counts for one opening: the focus goes to the login button and the flag is
    // dropped. At the next opening without a new prefill the password field is emptied and the
    // focus goes to the e-mail field.
    if (credentialsPrefilled) {
        setFocusWindowAfterShow(loginButton);
        credentialsPrefilled = false;
    } else {
        setFocusWindowAfterShow(emailField->textCtrl);
        passwordField->reset();
    }
    relayout();
}

void RynLoginDlg::beforeClose() {
    // The field is emptied on closing; the credentials already read from it are a separate member
    // and stay.
    passwordField->reset();
}

void RynLoginDlg::validateAndLogin() {
    // Guards against a second start while a login runs.
    if (busy)
        return;
    if (!accountdlg::validateFields(getContentPanel())) {
        accountdlg::refuse(*this, "RYN_LOGIN_VALIDATION_FAILED");
        return;
    }
    // Read only after validation, so a refused form leaves the earlier value of credentials as it
    // was.
    credentials =
        Credentials(accountdlg::readUtf8(emailField), accountdlg::readSecret(passwordField));
    if (loginClient == nullptr) {
        ok();
        return;
    }
    if (beforeLoginStart)
        beforeLoginStart(credentials, hasToStoreCredentials());
    // Set before startLogin, because both event slots ignore events while busy is false, and the
    // client might raise one during the call.
    setBusy(true);
    // A login that could not even start is treated as a failed one; the busy state is taken back
    // before closing.
    if (!loginClient->startLogin(credentials)) {
        setBusy(false);
        close(LOGIN_FAILED_CODE);
    }
}

void RynLoginDlg::onLoginButton(wxCommandEvent&) {
    validateAndLogin();
}

void RynLoginDlg::onEnterPressed(wxCommandEvent& event) {
    // Enter logs in only from the password field; from another field the event is passed on.
    if (event.GetEventObject() != passwordField->textCtrl) {
        event.Skip();
        return;
    }
    validateAndLogin();
}

SlotResult RynLoginDlg::onPasswordLost(KaCanvasActionSlotData) {
    // The dialog only closes with a code that names the wish; what follows is up to the caller.
    close(PASSWORD_LOST_CODE);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynLoginDlg::onRegister(KaCanvasActionSlotData) {
    close(REGISTER_CODE);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynLoginDlg::onCloseButton(KaButtonActionSlotData) {
    // Serves the close button and the cancel button: a running login is stopped first and the
    // dialog stays open, while an idle dialog is cancelled at once.
    if (busy) {
        cancelRunningLogin();
        return SlotResult::NEXT_SLOT;
    }
    cancel();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynLoginDlg::onLoggedOut(RynEventSlotData) {
    // After a logout neither the stored credentials nor the typed password are kept; the e-mail
    // address stays in its field.
    credentials = Credentials();
    passwordField->reset();
    return SlotResult::NEXT_SLOT;
}
