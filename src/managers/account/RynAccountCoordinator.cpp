/*
 * Runs the account dialogs of the application (login, registration, verification, password reset
 * and terms) and ties them to the events of a RynClient. A flow opens a dialog, hands its input to
 * the client and returns; the answer comes back as an event whose slot opens the next dialog or
 * ends the flow. Between these steps the state lives in members: the credentials, the flow flags,
 * the parent windows and the user's choice to store the password, which is carried out at
 * LOGGED_IN. Nothing is connected until initialize() has a main window, and shutdown() takes the
 * connections and that state down again. Several slots run dialogs themselves, so flags and
 * pointers are settled before a follow-up flow starts.
 */
#include "managers/account/RynAccountCoordinator.h"

#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/PreferencePageSelection.h"
#include "dialogs/account/RynAcceptAgbDlg.h"
#include "dialogs/account/RynLoginDlg.h"
#include "dialogs/account/RynMessageDlg.h"
#include "dialogs/account/RynPasswordLossDlg.h"
#include "dialogs/account/RynRegisterDlg.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "gui/CursorManager.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "managers/account/RynOnlineServiceFacts.h"
#include "platform/secret_store.h"
#include "prefs/PreferenceManager.h"
#include "services/KaError.h"
#include "services/KaServerConfigurationManager.h"
#include "services/status/StatusManager.h"
#include "uihooks/TermsConfirmation.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/dialog.h>

#include <algorithm>

namespace {

// The window id by which requestPreferences() finds the preference dialog among the main window's
// children.
constexpr int PREFERENCE_DIALOG_ID = 305;

bool hasReason(const KaRestError& error, const char16_t* reason) {
    return error.getReasonStr() == reason;
}

/// Whether the error is the service refusing the signed-in account's credentials in one of its
/// requests: the service client logs out for it, as the session has ended.
bool endsTheSession(const KaRestError& error, bool loggedIn) {
    // A 401 while nobody is signed in is an ordinary refusal: the answer is false, and
    // onKaRecError() shows the error.
    if (error.getStatusCode() != 401 || !loggedIn)
        return false;
    // An error without a request context, or with one of another type, does not count as the end
    // of the session.
    const std::optional<RestRequestContext> context = error.getRequestContext();
    return context && (context->type == RequestContextType::USER_ACTION ||
                       context->type == RequestContextType::BACKGROUND);
}

/// The dialog's e-mail field as UTF-8.
std::string utf8Of(const wxString& text) {
    // The named buffer keeps the converted bytes alive while the string is built, and the explicit
    // length copies them without relying on a terminator.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

/// Clears a flag when the scope ends, on every way out.
class FlagScope {
public:
    // The flag is set without a look at its old value and cleared without restoring it. Callers
    // therefore test the flag first: a second scope on the same flag would clear it while the
    // outer one still runs.
    explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    // A copy would clear the flag at its own end, while the original scope is still open.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
};

} // namespace

/// The AI clients' terms question, answered by the coordinator's terms flow over the main
/// window.
class RynAccountCoordinator::TermsHook final : public TermsConfirmation {
public:
    explicit TermsHook(RynAccountCoordinator& owner) : owner(owner) {}
    int confirmAGBFromError(const KaRestError& error, bool isUpdate, bool loginAfterAccept,
                            bool logoutAfterDecline) override {
        // The null parent makes the flow use the main window. The two options become one: when
        // either is set, accepting starts a login and declining logs out.
        return owner.confirmAGBFromError(error, nullptr, isUpdate,
                                         loginAfterAccept || logoutAfterDecline);
    }

private:
    // Owned the other way round: the coordinator holds this hook in termsHook, and
    // disconnectComponents() takes it out of the global slot.
    RynAccountCoordinator& owner;
};

// ConnectivityParentScope ------------------------------------------------------------------

RynAccountCoordinator::ConnectivityParentScope::ConnectivityParentScope(
    RynAccountCoordinator* coordinator, wxTopLevelWindow* window) {
    if (coordinator == nullptr || window == nullptr)
        return;
    this->coordinator = coordinator;
    this->window = window;
    coordinator->rememberConnectivityParent(window);
}

// The source is emptied so that its destructor does not clear the parent that the new scope now
// stands for.
RynAccountCoordinator::ConnectivityParentScope::ConnectivityParentScope(
    ConnectivityParentScope&& other) noexcept
    : coordinator(other.coordinator), window(other.window) {
    other.coordinator = nullptr;
    other.window = nullptr;
}

RynAccountCoordinator::ConnectivityParentScope&
RynAccountCoordinator::ConnectivityParentScope::operator=(
    ConnectivityParentScope&& other) noexcept {
    if (this != &other) {
        // The window held so far is given up before the other scope's is taken over; the
        // self-assignment test keeps a scope from releasing what it is about to keep.
        release();
        coordinator = other.coordinator;
        window = other.window;
        other.coordinator = nullptr;
        other.window = nullptr;
    }
    return *this;
}

RynAccountCoordinator::ConnectivityParentScope::~ConnectivityParentScope() {
    release();
}

// Can run more than once: both pointers are null afterwards, so the destructor of a released or
// moved-from scope does nothing.
void RynAccountCoordinator::ConnectivityParentScope::release() {
    if (coordinator != nullptr && window != nullptr)
        coordinator->clearConnectivityParentIfNoLogout(window);
    coordinator = nullptr;
    window = nullptr;
}

// Life cycle ---------------------------------------------------------------------------------

RynAccountCoordinator* RynAccountCoordinator::getInstance() {
    // Made on first use and not deleted here, so the destructor of this instance does not run
    // among the static destructors at exit.
    static RynAccountCoordinator* instance = new RynAccountCoordinator();
    return instance;
}

// The hook is made once with the coordinator, and the same object is installed again by each
// connectComponents().
RynAccountCoordinator::RynAccountCoordinator() : termsHook(std::make_unique<TermsHook>(*this)) {}

RynAccountCoordinator::~RynAccountCoordinator() {
    shutdown();
}

// The client stays the caller's, as nothing here deletes it. Set it before initialize(): while
// connected, client() goes on answering the client whose events are connected.
void RynAccountCoordinator::useClient(RynClient* client) {
    ownClient = client;
}

// Read by connectComponents(), so a change takes effect with the next initialize().
void RynAccountCoordinator::useConfiguration(KaServerConfigurationManager* configuration) {
    ownConfiguration = configuration;
}

RynClient& RynAccountCoordinator::client() const {
    // The connected client comes first, so that operations go to the same client whose events
    // reach the slots, even if useClient() has named another since.
    if (connectedClient != nullptr)
        return *connectedClient;
    return ownClient != nullptr ? *ownClient : *RynClient::getInstance();
}

void RynAccountCoordinator::initialize(wxTopLevelWindow* window) {
    if (initialized && mainWindow.get() == window)
        return;
    // Another window means a full restart: connections and flow state of the old one go first,
    // otherwise each slot would be connected twice.
    if (initialized)
        shutdown();
    mainWindow = window;
    if (window == nullptr)
        return;
    // Has to come before the facts are made, as it sets the connectedClient and
    // connectedConfiguration that they are given.
    connectComponents();
    initialized = true;
    facts = std::make_shared<RynOnlineServiceFacts>(
        this, connectedClient, &StatusManager::getInstance(), connectedConfiguration);
    OnlineServiceFacts::install(facts);
    facts->setLoginRequestable(true);
}

void RynAccountCoordinator::shutdown() {
    if (!initialized)
        return;
    // The slots are cut off first, so that no client event arrives while the flow state below is
    // being cleared.
    disconnectComponents();
    initialized = false;
    if (facts) {
        // Others may still share these facts after they are uninstalled, so they are told that a
        // login can no longer be requested.
        facts->setLoginRequestable(false);
        // Facts installed by someone else since stay.
        if (OnlineServiceFacts::get() == facts)
            OnlineServiceFacts::install(nullptr);
        facts.reset();
    }
    // A later initialize() starts from here: no old parent window, no kept password, and no mark
    // that would swallow the first login's failure.
    mainWindow = nullptr;
    currentFlowParent = nullptr;
    lastFlowParent = nullptr;
    scopedParent = nullptr;
    foregroundParent = nullptr;
    forgetStoreChoice();
    deferredLoginFailure.reset();
    verificationAfterLogin = false;
    droppingLoginOutcome = false;
}

// May leave the coordinator uninitialized, namely when there is no main frame yet. Callers test
// `initialized` again afterwards.
void RynAccountCoordinator::ensureInitialized() {
    if (initialized)
        return;
    initialize(MessageDlg::getMainFrame());
}

void RynAccountCoordinator::connectComponents() {
    // The client is fixed here for the whole connection; client() answers it until
    // disconnectComponents().
    connectedClient = ownClient != nullptr ? ownClient : RynClient::getInstance();
    RynClient& hub = *connectedClient;
    using C = RynAccountCoordinator;
    connections += hub.connectRynEvent(RynEvent::BEFORE_LOGIN, &C::onBeforeLogin, this);
    connections += hub.connectRynEvent(RynEvent::LOGGED_IN, &C::onLoggedIn, this);
    connections += hub.connectRynEvent(RynEvent::LOGGED_OUT, &C::onLoggedOut, this);
    connections += StatusManager::getInstance().connect(KaServiceStatusEvent::STATUS_CHANGED,
                                                        &C::onServiceStatusChanged, this);
    connectedConfiguration = ownConfiguration != nullptr
                                 ? ownConfiguration
                                 : KaServerConfigurationManager::getInstanceIfMade();
    // Without a configuration manager at this moment its changes are not followed; the facts are
    // then made with a null configuration.
    if (connectedConfiguration != nullptr)
        connections += connectedConfiguration->connect(KaServerConfigEvent::CONFIG_CHANGED,
                                                       &C::onConfigurationChanged, this);
    connections +=
        hub.connectRynEvent(RynEvent::USER_MESSAGES_RECEIVED, &C::onUserMessagesReceived, this);
    connections += hub.connectRynEvent(RynEvent::LOGIN_FAILED, &C::onLoginFailed, this);
    connections += hub.connectRynEvent(RynEvent::LOGIN_ENDED, &C::onLoginEnded, this);
    connections += hub.connectRynEvent(RynEvent::KAREC_ERROR, &C::onKaRecError, this);
    connections += hub.connectRynEvent(RynEvent::USER_CREATED, &C::onUserCreated, this);
    connections +=
        hub.connectRynEvent(RynEvent::VERIFICATION_PENDING, &C::onVerificationPending, this);
    connections +=
        hub.connectRynEvent(RynEvent::VERIFICATION_CODE_WRONG, &C::onVerificationCodeWrong, this);
    connections += hub.connectRynEvent(RynEvent::VERIFICATION_CODE_EXPIRED,
                                       &C::onVerificationCodeExpired, this);
    connections +=
        hub.connectRynEvent(RynEvent::VERIFICATION_SUCCESSFUL, &C::onVerificationSuccessful, this);
    connections +=
        hub.connectRynEvent(RynEvent::PASSWORD_LOSS_PENDING, &C::onPasswordLossPending, this);
    connections +=
        hub.connectRynEvent(RynEvent::PASSWORD_LOSS_FAILED, &C::onPasswordLossFailed, this);
    connections +=
        hub.connectRynEvent(RynEvent::PASSWORD_LOSS_SUCCESSFUL, &C::onPasswordLossSuccessful, this);
    connections +=
        hub.connectRynEvent(RynEvent::PASSWORD_LOSS_CODE_WRONG, &C::onPasswordLossCodeWrong, this);
    connections += hub.connectRynEvent(RynEvent::PASSWORD_LOSS_CODE_EXPIRED,
                                       &C::onPasswordLossCodeExpired, this);
    connections +=
        hub.connectRynEvent(RynEvent::CANCELLATION_SUCCESSFUL, &C::onCancellationSuccessful, this);
    if (mainPrefs != nullptr)
        mainPrefs->registerObserver(this, PREFID_STORE_CREDENTIALS);
    // From here on the terms questions of other clients arrive at confirmAGBFromError() through
    // the hook.
    TermsConfirmation::install(termsHook.get());
}

void RynAccountCoordinator::disconnectComponents() {
    connections.clear();
    // From now on client() falls back to the client set by useClient() or to the shared instance,
    // so it still answers after a shutdown.
    connectedClient = nullptr;
    connectedConfiguration = nullptr;
    if (mainPrefs != nullptr)
        mainPrefs->deregisterObserver(this, PREFID_STORE_CREDENTIALS);
    // Only our own question is taken away; another installed meanwhile stays.
    TermsConfirmation* previous = TermsConfirmation::install(nullptr);
    if (previous != termsHook.get())
        TermsConfirmation::install(previous);
}

// Entry points -------------------------------------------------------------------------------

void RynAccountCoordinator::requestLogin(wxTopLevelWindow* parent) {
    ensureInitialized();
    if (!initialized)
        return;
    // One login dialog at a time: a second request (a second click queued behind the first)
    // brings the open one to the front.
    if (isLoginDialogOpen()) {
        openLoginDialog->Raise();
        return;
    }
    // Stays set after the dialog has closed, so that the follow-up dialogs of this flow open over
    // the same window. LOGGED_IN, LOGGED_OUT and shutdown() clear it.
    currentFlowParent = parent != nullptr ? parent : mainWindow.get();
    loginOrRegister(currentFlowParent.get());
}

void RynAccountCoordinator::requestPreferences(int page) {
    ensureInitialized();
    if (!initialized || !mainWindow)
        return;
    // The toolkit's search by id skips top-level children, and the dialog is one.
    wxDialog* dialog = nullptr;
    for (wxWindow* child : mainWindow->GetChildren()) {
        // A child with the right id that is no dialog leaves the pointer null, and the search goes
        // on to the next child.
        if (child->GetId() == PREFERENCE_DIALOG_ID && (dialog = dynamic_cast<wxDialog*>(child)))
            break;
    }
    if (dialog == nullptr)
        return;
    // A dialog that is already modal is not opened a second time; it just gets the page and comes
    // to the front.
    if (auto* base = dynamic_cast<KaDialogBase*>(dialog); base != nullptr && !base->isModal())
        base->open();
    if (auto* pages = dynamic_cast<PreferencePageSelection*>(dialog); pages != nullptr)
        pages->setActivePage(page);
    dialog->Layout();
    dialog->Refresh();
    dialog->Raise();
}

wxTopLevelWindow* RynAccountCoordinator::getMainWindow() const {
    return mainWindow.get();
}

// The window for the dialogs of a running flow. Unlike getCurrentFlowParent(), which may answer
// null, it falls back to the main window.
wxTopLevelWindow* RynAccountCoordinator::flowParent() const {
    return currentFlowParent ? currentFlowParent.get() : mainWindow.get();
}

wxTopLevelWindow* RynAccountCoordinator::getCurrentFlowParent() const {
    return currentFlowParent.get();
}

// Connectivity parents -----------------------------------------------------------------------

RynAccountCoordinator::ConnectivityParentScope
RynAccountCoordinator::scopedConnectivityParent(wxTopLevelWindow* window) {
    // The caller has to keep the returned scope: as a discarded temporary it would give the window
    // up again at the end of the statement.
    return ConnectivityParentScope(this, window);
}

void RynAccountCoordinator::setForegroundConnectivityParent(wxTopLevelWindow* window) {
    if (window != nullptr)
        foregroundParent = window;
}

void RynAccountCoordinator::clearForegroundConnectivityParent(wxTopLevelWindow* window) {
    // Just the window that is registered can take itself out. If A registers, then B, and A is
    // cleared afterwards, B stays.
    if (foregroundParent.get() == window)
        foregroundParent = nullptr;
}

// There is one place and no stack: a second scope replaces the first one's window, and when it
// ends the answer falls back to the foreground or main window.
void RynAccountCoordinator::rememberConnectivityParent(wxTopLevelWindow* window) {
    if (window != nullptr)
        scopedParent = window;
}

// While a logout is pending the window stays although its scope has ended, because onLoggedOut()
// still needs it as the parent of its message. That slot then clears it.
void RynAccountCoordinator::clearConnectivityParentIfNoLogout(wxTopLevelWindow* window) {
    if (scopedParent.get() == window && !client().isLogoutPending())
        scopedParent = nullptr;
}

// The order is the rule: the window of a running operation, then the foreground window, then the
// main window.
wxTopLevelWindow* RynAccountCoordinator::getConnectivityParent() const {
    if (scopedParent)
        return scopedParent.get();
    if (foregroundParent)
        return foregroundParent.get();
    return mainWindow.get();
}

// Login dialog and credentials -----------------------------------------------------------------

bool RynAccountCoordinator::isLoginDialogOpen() const {
    // The pointer is set while loginOrRegister() runs the dialog and is cleared before the dialog
    // is destroyed, so it can be used here without a further test.
    return openLoginDialog != nullptr && openLoginDialog->IsShown();
}

// Just closes the dialog. Clearing the pointer and destroying the dialog remain with
// loginOrRegister(), whose open() call returns then.
void RynAccountCoordinator::closeLoginDialogIfOpen() {
    if (isLoginDialogOpen())
        openLoginDialog->close();
}

bool RynAccountCoordinator::storeCredentials(const Credentials& credentials) {
    const bool stored = SecretStore::getInstance().storeSecret(SECRET_KA, credentials);
    // If the secret cannot be stored, the preference is turned off, so that it does not promise a
    // password that is not there. As the coordinator observes this preference, the change also
    // removes an older entry.
    if (!stored)
        setStorePreference(false);
    return stored;
}

void RynAccountCoordinator::deleteCredentials() {
    SecretStore::getInstance().deleteSecret(SECRET_KA);
}

void RynAccountCoordinator::setStorePreference(bool value) {
    if (mainPrefs != nullptr)
        mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, value);
}

// Kept in memory until LOGGED_IN proves the credentials right; a later choice replaces this one.
// Each way out of a flow without a login has to call forgetStoreChoice(), or a later login would
// store the wrong credentials.
void RynAccountCoordinator::keepStoreChoice(const Credentials& credentials, bool store) {
    pendingStore = StoreChoice{store, credentials};
}

void RynAccountCoordinator::forgetStoreChoice() {
    // The record's destructor wipes the password.
    pendingStore.reset();
}

void RynAccountCoordinator::applyStoreChoice() {
    if (!pendingStore)
        return;
    const StoreChoice choice = std::move(*pendingStore);
    // The member is emptied before the store and the preference are touched, so the choice is
    // carried out once even if a change notification leads back here. The local copy goes at the
    // end of the function.
    pendingStore.reset();
    // A "no" is acted on as well: it removes an entry stored by an earlier login.
    if (!choice.store) {
        deleteCredentials();
        setStorePreference(false);
    } else if (storeCredentials(choice.credentials)) {
        // Reached when the store took the secret; after a failure storeCredentials() has already
        // turned the preference off.
        setStorePreference(true);
    }
}

void RynAccountCoordinator::onPreferenceEvent(wxString key, PreferenceEventType) {
    // Reacts to the preference's present value, not to the event type. Turning it on stores
    // nothing here, as no password is at hand; the next login's choice does that.
    if (key == PREFID_STORE_CREDENTIALS && mainPrefs != nullptr &&
        !mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS))
        deleteCredentials();
}

// Errors -----------------------------------------------------------------------------------

bool RynAccountCoordinator::waitFor(std::function<void(RynClient&)> operation) {
    // The result tells just whether the wait ran through; the service's answer comes as an event.
    // Callers take false as the end of their flow and clear its state.
    return RynWaitDlg::perform(flowParent(), client(), std::move(operation));
}

std::optional<KaRestError> RynAccountCoordinator::lastError(RynEvent event) const {
    // A list of our own, so moving its last element out below leaves the client's errors
    // untouched. An empty list gives no error, and the slots handle that case.
    std::vector<KaRestError> errors = client().getErrors(event);
    if (errors.empty())
        return std::nullopt;
    return std::move(errors.back());
}

void RynAccountCoordinator::showError(wxTopLevelWindow* parent, const KaRestError& error) {
    // The translation changes the error, so it works on a copy; callers still compare the reason
    // of the original.
    KaRestError shown = error;
    KaErrorUtil::i18n(shown, "RYN_");
    MessageDlg::notifyKaError(parent, shown);
}

// Cuts at commas and line breaks and trims nothing: "a, b" gives "a" and " b", and "a,,b" gives an
// empty rule in the middle. A trailing separator adds no empty rule, and an empty message gives
// none.
std::vector<wxString> RynAccountCoordinator::splitPolicyRules(const wxString& message) {
    std::vector<wxString> rules;
    wxString piece;
    for (wxUniChar c : message) {
        if (c == ',' || c == '\n') {
            rules.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        rules.push_back(piece);
    return rules;
}

void RynAccountCoordinator::showPasswordPolicyViolationDialog(const KaRestError& error) {
    MessageDlg box(flowParent(), wxString(), MessageDlg::OK);
    box.addLabel(uiText("RYN_KAE13_TITLE"), FontName::MESSAGE, ZERO_BASE, false);
    box.addLabel(uiText("RYN_KAE13_MESSAGE"), MESSAGE_DIALOG_LABEL_MARGIN_TOP, false);
    for (const wxString& rule : splitPolicyRules(Converter::kastr2wxstr(error.getMessage())))
        box.addLabel(rule, ZERO_BASE, true);
    // The text is empty because the labels added above already carry title, message and rules.
    box.open(wxString());
}

// Flows ----------------------------------------------------------------------------------------

void RynAccountCoordinator::loginOrRegister(wxTopLevelWindow* parent) {
    SecretStore& store = SecretStore::getInstance();
    const bool storeAvailable = store.isAvailable();
    // Without a usable store the box is neither shown nor ticked, whatever the preference says.
    const bool remember =
        storeAvailable && mainPrefs != nullptr && mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS);
    RynLoginDlg* dialog = RynLoginDlg::create(parent);
    // Set before open(), as the slots that run during the dialog's login ask this pointer whether
    // the login is the dialog's own.
    openLoginDialog = dialog;
    dialog->showStoreCredentialsCheckBox(storeAvailable);
    dialog->setHasToStoreCredentials(remember);
    if (remember) {
        // A stored entry without a password prefills nothing.
        if (std::optional<Secret> secret = store.loadSecret(SECRET_KA);
            secret && secret->getPassword().isSet() && !secret->getPassword().view().empty())
            dialog->setCredentials(Credentials(*secret));
    }
    // The dialog logs in itself and stays open, busy, until the login ends; the remember choice
    // is kept for its LOGGED_IN first.
    dialog->runLoginWith(&client(),
                         [this, storeAvailable](const Credentials& credentials, bool remember) {
                             // Runs before each login attempt of the dialog. Here `remember` is
                             // the user's answer, hiding the prefilled value outside. Without a
                             // store the kept choice is "no". What an earlier attempt reported is
                             // cleared, so it cannot be shown for this one.
                             keepStoreChoice(credentials, storeAvailable && remember);
                             deferredLoginFailure.reset();
                             verificationAfterLogin = false;
                         });
    const int code = dialog->open();
    // Read before Destroy(), because the password reset below takes the address over.
    const wxString email = dialog->getEmail();
    // Cleared before the follow-up flows: handleLoginFailure() may call requestLogin(), which
    // would otherwise try to raise this closed dialog instead of opening a new one.
    openLoginDialog = nullptr;
    dialog->Destroy();

    switch (code) {
    case KaDialogBase::OK_CODE:
        // Logged in: LOGGED_IN carried out the remember choice.
        break;
    case RynLoginDlg::LOGIN_FAILED_CODE: {
        // What the login reported while the dialog waited is shown now, outside its loop.
        const std::optional<KaRestError> error = std::move(deferredLoginFailure);
        // Moving from an optional leaves it engaged, so without the reset the old error would
        // still count as a deferred one.
        deferredLoginFailure.reset();
        const bool verification = verificationAfterLogin;
        // Copied and cleared before the handlers run, as they can open another login dialog that
        // sets the flag anew.
        verificationAfterLogin = false;
        handleLoginFailure(error);
        // The failure comes first: for KAE01 it shows nothing and keeps the store choice, and the
        // code is then asked for here.
        if (verification)
            verify();
        break;
    }
    case RynLoginDlg::REGISTER_CODE:
        doRegister();
        break;
    case RynLoginDlg::PASSWORD_LOST_CODE:
        passwordLoss(email);
        break;
    default:
        // Closed, or its login cancelled: what a login still under way reports is dropped.
        if (client().isLoginUnderWay())
            droppingLoginOutcome = true;
        // The drop mark above is set just for a login that is still running, since its LOGIN_ENDED
        // clears it. Set without one, it would swallow the failure of the next login.
        deferredLoginFailure.reset();
        verificationAfterLogin = false;
        forgetStoreChoice();
        break;
    }
}

void RynAccountCoordinator::doRegister() {
    // A second call while the dialog or its request is running does nothing, as the scope below
    // lasts until this function returns.
    if (registrationDialogOpen)
        return;
    FlagScope open(registrationDialogOpen);
    const bool storeAvailable = SecretStore::getInstance().isAvailable();
    RynRegisterDlg* dialog = RynRegisterDlg::create(flowParent());
    dialog->showStoreCredentialsCheckBox(storeAvailable);
    // Filled after a refused attempt, for example by the password rules: the user finds the
    // address again and has to enter the password anew.
    if (!registrationCredentials.getUser().empty())
        dialog->setEmail(wxString::FromUTF8(registrationCredentials.getUser().data(),
                                            registrationCredentials.getUser().size()));
    const int code = dialog->open();
    // Tells onKaRecError() that an error belongs to a registration, so that it reopens this dialog
    // instead of just showing the error.
    registering = code == KaDialogBase::OK_CODE;
    if (registering) {
        registrationCredentials = dialog->getCredentials();
        keepStoreChoice(registrationCredentials, storeAvailable && dialog->hasToStoreCredentials());
    }
    dialog->Destroy();
    // The operation gets its own copy of the credentials, so the slots may clear the member
    // meanwhile. If the wait fails, the typed data goes, and the next dialog starts empty.
    if (registering && !waitFor([credentials = registrationCredentials](RynClient& service) {
            service.getAccountOperations().createUser(credentials);
        })) {
        registering = false;
        registrationCredentials = Credentials();
        forgetStoreChoice();
    }
}

// Asks for the code and sends it. The answer arrives as VERIFICATION_SUCCESSFUL,
// VERIFICATION_CODE_WRONG or VERIFICATION_CODE_EXPIRED; the last leads to a new login, a wrong
// code back here. The kept store choice survives these rounds until the final login.
void RynAccountCoordinator::verify() {
    verifying = true;
    // Clamped before the cast: a length of -1 would turn into 4294967295 as a 32-bit unsigned,
    // whereas 0 is passed on as it is.
    const unsigned codeLength = static_cast<unsigned>(
        std::max(0, client().getAccountOperations().getVerificationPending().codeLength));
    const Credentials user = client().getAccountOperations().getUserCredentials();
    RynVerificationDlg* dialog = RynVerificationDlg::create(flowParent());
    const int code = dialog->open(wxString::FromUTF8(user.getUser().data(), user.getUser().size()),
                                  codeLength, uiText("RYN_ACCOUNT"));
    const wxString entered = dialog->getSecurityCode();
    dialog->Destroy();
    if (code == KaDialogBase::OK_CODE) {
        SecurityCode securityCode;
        securityCode.securityCode = utf8Of(entered);
        if (!waitFor([securityCode](RynClient& service) {
                service.getAccountOperations().finishVerification(securityCode);
            })) {
            verifying = false;
            forgetStoreChoice();
        }
    } else if (code == RynVerificationDlg::RESEND_CODE) {
        // A new code is requested by logging in again. `verifying` and the store choice stay, as
        // the flow goes on with that login.
        client().startLogin();
    } else {
        // The dialog was closed: the login that should have carried out the store choice does not
        // come, so the choice is dropped.
        verifying = false;
        forgetStoreChoice();
    }
}

// Collects the address and the new password and asks for the reset. An empty e-mail means a
// repeated attempt, for which the address kept in resetCredentials is filled in.
void RynAccountCoordinator::passwordLoss(const wxString& email) {
    resetInProgress = false;
    storeAfterReset = false;
    SecretStore& store = SecretStore::getInstance();
    const bool storeAvailable = store.isAvailable();
    RynPasswordLossDlg* dialog = RynPasswordLossDlg::create(flowParent());
    dialog->showStoreCredentialsCheckBox(storeAvailable);
    dialog->setHasToStoreCredentials(storeAvailable && mainPrefs != nullptr &&
                                     mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS));
    if (!email.empty())
        dialog->setEmail(email);
    else if (!resetCredentials.getUser().empty())
        dialog->setEmail(wxString::FromUTF8(resetCredentials.getUser().data(),
                                            resetCredentials.getUser().size()));
    const int code = dialog->open();
    if (code == KaDialogBase::OK_CODE) {
        resetInProgress = true;
        resetCredentials = dialog->getCredentials();
        // Kept apart from pendingStore until the reset has succeeded; onPasswordLossSuccessful()
        // turns it into the store choice of the login that follows.
        storeAfterReset = storeAvailable && dialog->hasToStoreCredentials();
    }
    dialog->Destroy();
    if (code == KaDialogBase::OK_CODE)
        askForPasswordReset();
}

// Serves the first request as well as each new code, after a resend or an expired code. It
// therefore needs resetCredentials to stay filled until the reset ends; PASSWORD_LOSS_PENDING then
// leads to confirmPasswordLoss().
void RynAccountCoordinator::askForPasswordReset() {
    if (!waitFor([credentials = resetCredentials](RynClient& service) {
            service.getAccountOperations().requestPasswordReset(credentials);
        }))
        endPasswordReset();
}

void RynAccountCoordinator::endPasswordReset() {
    resetInProgress = false;
    resetCredentials = Credentials();
    storeAfterReset = false;
}

void RynAccountCoordinator::confirmPasswordLoss() {
    // Clamped as in verify(), so that a negative length does not become a huge unsigned one.
    const unsigned codeLength = static_cast<unsigned>(
        std::max(0, client().getAccountOperations().getPasswordLossPending().passwordCodeLength));
    RynVerificationDlg* dialog = RynVerificationDlg::create(flowParent());
    const int code = dialog->open(
        wxString::FromUTF8(resetCredentials.getUser().data(), resetCredentials.getUser().size()),
        codeLength, uiText("RYN_DO_PASSWORD_LOSS"));
    const wxString entered = dialog->getSecurityCode();
    dialog->Destroy();
    if (code == KaDialogBase::OK_CODE) {
        // Carries the address and the code alone; the new password has already gone out with the
        // reset request.
        const SecurityCodeAndMail sent(std::string(resetCredentials.getUser()), utf8Of(entered));
        if (!waitFor([sent](RynClient& service) {
                service.getAccountOperations().confirmPasswordReset(sent);
            }))
            endPasswordReset();
    } else if (code == RynVerificationDlg::RESEND_CODE) {
        // The credentials are still there, so the same request is simply sent again for a new
        // code.
        askForPasswordReset();
    } else {
        endPasswordReset();
    }
}

int RynAccountCoordinator::confirmAGBFromError(const KaRestError& error, wxTopLevelWindow* parent,
                                               bool isUpdate, bool loginAfter) {
    // One terms question at a time. A second caller gets TERMS_FAILED at once, not TERMS_DECLINED,
    // so it is neither logged in nor logged out on the strength of an answer the user has not
    // given.
    if (termsFlowRunning)
        return TERMS_FAILED;
    FlagScope running(termsFlowRunning);
    if (parent == nullptr)
        parent = mainWindow.get();
    const std::optional<RestRequestContext>& context = error.getRequestContext();
    // The terms are fetched and confirmed through the client of the refused request; without it
    // the error can just be shown.
    if (!context || !context->client) {
        showError(parent, error);
        return TERMS_FAILED;
    }
    // The shared pointer keeps that client alive through the dialog and both background tasks,
    // even if the error's owner lets go of it.
    const std::shared_ptr<KaRestClient> rest = context->client;
    RynClient* service = &client();
    // The refused request's client goes on to the terms: a cancel stops it too.
    const auto terms = RynWaitDlg::compute<KaClientResult<std::string, AGBGetValidOutcome>>(
        parent, *service, uiText("RYN_SERVICE_BUSY"), [service, rest](RynTask& task) {
            task.watch(rest);
            return service->getValidAGB(rest);
        });
    // No result means that the wait did not finish; the flow ends without a message.
    if (!terms)
        return TERMS_FAILED;
    // An OK answer with an empty text is a failure too, as there would be nothing to accept. The
    // error of this request is shown if it has one, otherwise the one that started the flow.
    if (terms->outcome != AGBGetValidOutcome::OK || !terms->value || terms->value->empty()) {
        showError(parent, terms->error ? *terms->error : error);
        return TERMS_FAILED;
    }
    RynAcceptAgbDlg* dialog = RynAcceptAgbDlg::create(parent, *terms->value, isUpdate);
    const int code = dialog->open();
    dialog->Destroy();
    if (code == KaDialogBase::OK_CODE) {
        const auto confirmed = RynWaitDlg::compute<KaClientResult<NoValue, AGBConfirmOutcome>>(
            parent, *service, uiText("RYN_SERVICE_BUSY"), [service, rest](RynTask& task) {
                task.watch(rest);
                return service->confirmAGB(rest);
            });
        if (!confirmed)
            return TERMS_FAILED;
        if (confirmed->outcome != AGBConfirmOutcome::OK) {
            showError(parent, confirmed->error ? *confirmed->error : error);
            return TERMS_FAILED;
        }
        // Comes after the service has confirmed, since a login before that would be refused for
        // the same missing terms.
        if (loginAfter)
            client().startLogin();
        return TERMS_ACCEPTED;
    }
    // An explicit refusal is the one way to TERMS_DECLINED, and with `loginAfter` it also logs
    // out. Any other way of closing the dialog falls through to TERMS_FAILED and leaves the
    // session alone.
    if (code == KaDialogBase::CANCEL_CODE) {
        if (loginAfter)
            client().logout();
        return TERMS_DECLINED;
    }
    return TERMS_FAILED;
}

// Slots ----------------------------------------------------------------------------------------

SlotResult RynAccountCoordinator::onBeforeLogin(RynEventSlotData) {
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onServiceStatusChanged(ServiceStatusEventData) {
    // On the thread that applied the status; the facts' listeners move to the GUI thread.
    OnlineServiceFacts::notifyChanged();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onConfigurationChanged(KaServerConfigEventData) {
    // The word limits the facts answer have changed.
    OnlineServiceFacts::notifyChanged();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onLoggedIn(RynEventSlotData) {
    OnlineServiceFacts::notifyChanged();
    CursorManager::getInstance().forceReset();
    // The login has proved the credentials, so the kept choice may now be written to the store.
    applyStoreChoice();
    // Taken before the next line clears the current parent, because flowParent() reads it.
    // onUserMessagesReceived() opens its dialog over this window.
    lastFlowParent = flowParent();
    currentFlowParent = nullptr;
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onLoggedOut(RynEventSlotData) {
    OnlineServiceFacts::notifyChanged();
    // Has to be read before scopedParent is cleared below, or the message would lose the window
    // whose operation was interrupted.
    wxTopLevelWindow* parent = getConnectivityParent();
    registrationCredentials = Credentials();
    resetCredentials = Credentials();
    storeAfterReset = false;
    forgetStoreChoice();
    currentFlowParent = nullptr;
    lastFlowParent = nullptr;
    scopedParent = nullptr;
    // The reason decides on the dialogs: the three cases below explain the logout and ask for a
    // new login, other reasons end quietly.
    const LogoutContext context = client().consumeLogoutContext();
    switch (context.reason) {
    case LogoutReason::CONNECTIVITY_LOST: {
        KaRestError lost;
        // The reason is set here, not received from the service; the translation turns it into the
        // text shown.
        lost.setReasonStr(u"KACE09");
        KaErrorUtil::i18n(lost, "RYN_");
        MessageDlg::notifyKaError(parent, lost);
        requestLogin(parent);
        break;
    }
    case LogoutReason::SESSION_ENDED: {
        // The service refused the account's credentials: the user learns why the account is
        // signed out and may sign in again at once.
        KaRestError ended;
        ended.setReasonStr(u"KACE10");
        KaErrorUtil::i18n(ended, "RYN_");
        MessageDlg::notifyKaError(parent, ended);
        requestLogin(parent);
        break;
    }
    case LogoutReason::MAINTENANCE:
        // Here the message comes with the logout, if there is one; showError() translates it. The
        // login is requested in both cases.
        if (context.error)
            showError(parent, *context.error);
        requestLogin(parent);
        break;
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onUserMessagesReceived(RynEventSlotData) {
    const std::vector<RynMessage> messages = client().getPendingMessages();
    if (!messages.empty()) {
        RynMessageDlg* dialog = RynMessageDlg::create(
            lastFlowParent ? lastFlowParent.get() : mainWindow.get(), messages);
        const int code = dialog->open();
        const bool markAsRead = dialog->isMarkAsRead();
        dialog->Destroy();
        // Closing the dialog in another way leaves the messages unread at the service, even with
        // the box ticked.
        if (code == KaDialogBase::OK_CODE && markAsRead)
            client().markAsRead(messages);
    }
    // Cleared whether or not they were marked as read, so that the same list is not shown again by
    // the next event.
    client().clearPendingMessages();
    lastFlowParent = nullptr;
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onLoginFailed(RynEventSlotData) {
    CursorManager::getInstance().forceReset();
    // The login of a dialog the user closed: the choice went with the dialog.
    if (droppingLoginOutcome)
        return SlotResult::NEXT_SLOT;
    const std::optional<KaRestError> error = lastError(RynEvent::LOGIN_FAILED);
    if (openLoginDialog != nullptr && openLoginDialog->isLoginBusy()) {
        // The dialog's own login: it closes at the login's end and the flow goes on there.
        deferredLoginFailure = error;
        return SlotResult::NEXT_SLOT;
    }
    // The failed login is not the dialog's own, which is open but idle: it is closed so that it
    // does not stand beside the message and the flow below.
    closeLoginDialogIfOpen();
    handleLoginFailure(error);
    return SlotResult::NEXT_SLOT;
}

void RynAccountCoordinator::handleLoginFailure(const std::optional<KaRestError>& error) {
    // Without an error there is nothing to explain, but the login has failed all the same, so its
    // store choice must not wait for another one.
    if (!error) {
        forgetStoreChoice();
        return;
    }
    // Both conditions count: a KAE02 with another terms status falls to the last branch and is
    // shown as a plain error.
    if (hasReason(*error, u"KAE02") && client().getAgbStatus() == AgbStatus::MISSING) {
        // The same credentials log in again once the terms are accepted: the kept choice
        // waits for that login.
        if (confirmAGBFromError(*error, flowParent(), false, true) != TERMS_ACCEPTED)
            forgetStoreChoice();
    } else if (hasReason(*error, u"KAE05")) {
        forgetStoreChoice();
        // The stored entry goes before the login is requested again, otherwise the new dialog
        // would be prefilled with the refused credentials.
        deleteCredentials();
        showError(flowParent(), *error);
        requestLogin(currentFlowParent.get());
    } else if (hasReason(*error, u"KAE01")) {
        // The verification follows (VERIFICATION_PENDING); its login carries the kept choice.
    } else {
        forgetStoreChoice();
        // A registration whose account could not be created ends here too: no flag stays set
        // for a flow that no longer runs.
        registering = false;
        registrationCredentials = Credentials();
        showError(flowParent(), *error);
    }
}

SlotResult RynAccountCoordinator::onLoginEnded(RynEventSlotData) {
    // The first end after the dialog closed is its login's: the cancel dropped any kept one, and
    // a login asked for since starts only at this end.
    droppingLoginOutcome = false;
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onKaRecError(RynEventSlotData) {
    if (const std::optional<KaRestError> error = lastError(RynEvent::KAREC_ERROR)) {
        // The password broke the service's rules: the flow it came from is opened again. The early
        // return skips the clearing at the end, so the address entered before is filled in again.
        if (hasReason(*error, u"KAE13")) {
            showPasswordPolicyViolationDialog(*error);
            if (registering)
                doRegister();
            else if (resetInProgress)
                passwordLoss(wxString());
            return SlotResult::BREAK_HANDLING;
        }
        // Just a registration treats this reason specially; in any other situation it continues
        // below like other errors.
        if (hasReason(*error, u"KAE30") && registering) {
            deleteCredentials();
            showError(mainWindow.get(), *error);
            doRegister();
            return SlotResult::BREAK_HANDLING;
        }
        // A refusal of the signed-in account's credentials ends the session, and the logout it
        // brings tells the user once; so does a forced logout that is already pending.
        if (!client().isLogoutPending() && !endsTheSession(*error, client().isLoggedIn()))
            showError(mainWindow.get(), *error);
    }
    // The store choice is dropped just when one of these flows was running. An error from some
    // other request must not take the choice away from a login in progress.
    if (registering || verifying || resetInProgress)
        forgetStoreChoice();
    registering = false;
    registrationCredentials = Credentials();
    verifying = false;
    resetInProgress = false;
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onUserCreated(RynEventSlotData) {
    registering = false;
    // Copied so that the member can be emptied before the login starts. With `registering` already
    // false, an error from now on counts as the login's and does not reopen the registration.
    const Credentials credentials = registrationCredentials;
    registrationCredentials = Credentials();
    client().startLogin(credentials);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountCoordinator::onVerificationPending(RynEventSlotData) {
    // This verification belongs to the login of a dialog that the user has closed, so no code is
    // asked for.
    if (droppingLoginOutcome)
        return SlotResult::BREAK_HANDLING;
    if (openLoginDialog != nullptr && openLoginDialog->isLoginBusy()) {
        // Asked for once the login dialog has closed.
        verificationAfterLogin = true;
        return SlotResult::BREAK_HANDLING;
    }
    verify();
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onVerificationCodeWrong(RynEventSlotData) {
    if (const std::optional<KaRestError> error = lastError(RynEvent::VERIFICATION_CODE_WRONG))
        showError(flowParent(), *error);
    // The dialog opens again even when no error was reported, and `verifying` stays set for the
    // next try.
    verify();
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onVerificationCodeExpired(RynEventSlotData) {
    if (const std::optional<KaRestError> error = lastError(RynEvent::VERIFICATION_CODE_EXPIRED))
        showError(flowParent(), *error);
    // An expired code cannot be entered again; the new login makes the service ask for a fresh
    // one.
    client().startLogin();
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onVerificationSuccessful(RynEventSlotData) {
    verifying = false;
    // The account is usable now, and this login carries out the store choice kept since the
    // registration or the first login.
    client().startLogin();
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onPasswordLossPending(RynEventSlotData) {
    // The busy cursor is taken back first, as the user now has to type into a dialog.
    CursorManager::getInstance().forceReset();
    confirmPasswordLoss();
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onPasswordLossFailed(RynEventSlotData) {
    CursorManager::getInstance().forceReset();
    resetInProgress = false;
    const std::optional<KaRestError> error = lastError(RynEvent::PASSWORD_LOSS_FAILED);
    if (error && hasReason(*error, u"KAE13")) {
        showPasswordPolicyViolationDialog(*error);
        // The empty argument makes the dialog use the address in resetCredentials, which is why
        // these are cleared further down and not before this branch.
        passwordLoss(wxString());
        return SlotResult::BREAK_HANDLING;
    }
    if (error)
        showError(flowParent(), *error);
    // Any other failure ends the reset: the new password and the choice to store it are dropped.
    resetCredentials = Credentials();
    storeAfterReset = false;
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onPasswordLossSuccessful(RynEventSlotData) {
    resetInProgress = false;
    MessageDlg::notify(flowParent(), uiText("RYN_PASSWORD_LOSS_SUCCESSFUL_MESSAGE"), wxString());
    const Credentials credentials = resetCredentials;
    // Recorded even when the answer is "no": the login then removes an older entry, which would
    // still hold the old password.
    keepStoreChoice(credentials, storeAfterReset);
    resetCredentials = Credentials();
    storeAfterReset = false;
    // No dialog shows this login, so the busy cursor stands for it until LOGGED_IN or LOGIN_FAILED
    // resets it.
    CursorManager::getInstance().busy(nullptr, nullptr);
    client().startLogin(credentials);
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onPasswordLossCodeWrong(RynEventSlotData) {
    if (const std::optional<KaRestError> error = lastError(RynEvent::PASSWORD_LOSS_CODE_WRONG)) {
        showError(flowParent(), *error);
        // Asks for the code again without a new request; resetCredentials still name the account.
        confirmPasswordLoss();
    }
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onPasswordLossCodeExpired(RynEventSlotData) {
    if (const std::optional<KaRestError> error = lastError(RynEvent::PASSWORD_LOSS_CODE_EXPIRED)) {
        showError(flowParent(), *error);
        // Unlike after a wrong code, a new reset request has to go out first, and the code dialog
        // follows with its answer.
        askForPasswordReset();
    }
    return SlotResult::BREAK_HANDLING;
}

SlotResult RynAccountCoordinator::onCancellationSuccessful(RynEventSlotData) {
    // The account is gone, so its stored password is deleted directly, without relying on the
    // preference change below to trigger it.
    deleteCredentials();
    setStorePreference(false);
    MessageDlg::notify(mainWindow.get(), uiText("RYN_CANCELLATION_SUCCESSFUL_MESSAGE"), wxString());
    return SlotResult::BREAK_HANDLING;
}
