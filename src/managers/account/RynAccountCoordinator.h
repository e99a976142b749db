#pragma once

#include "prefs/PreferenceObserver.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"
#include "services/status/ServiceStatus.h"
#include "utils/SignalHub.h"

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <optional>

class KaRestError;
class KaServerConfigurationManager;
class RynLoginDlg;
struct KaServerConfigEventData;

/// Runs every user-facing flow of the online account: login with remembered credentials,
/// registration with the e-mail verification, password reset with a mailed code, the
/// acceptance of the service's terms, the news after a login, and what the user is told after
/// a logout the client forced (lost connection, maintenance) or after the account was
/// cancelled. It holds no service state: the service client makes every request and reports
/// outcomes as events with recorded errors; the coordinator opens the account dialogs and the
/// message boxes and keeps the account's credentials in the system's credential store.
///
/// Credentials reach the credential store only after a login with them succeeded: the choice
/// of a login, registration or reset dialog is kept until LOGGED_IN and then carried out
/// (stored, or deleted when the box was unticked). A failed login stores nothing, and the kept
/// choice is wiped when the flow ends without a login. Without a usable credential store the
/// remember box is hidden and nothing is remembered anywhere else.
///
/// A process-wide object reached through `getInstance`; the main window initialises it with
/// itself and shuts it down when it goes. Everything runs on the GUI thread: the client's events
/// arrive queued, and the flows block behind modal dialogs, whose nested event loops may start
/// a second flow; the terms and registration flows refuse such a nested start at once. Logins
/// run on the client's worker (`RynClient::startLogin`): the login dialog waits for its own
/// login in its busy state with a Cancel, and what that login reports (a refusal, a pending
/// verification) is carried out once the dialog has closed, outside its modal loop. The other
/// account operations (registration, verification, password reset, the terms) run as tasks of
/// the client while a wait dialog with a Cancel shows (`RynWaitDlg`): their events follow once
/// the wait has returned, and a cancelled one ends its flow as if the user had closed its
/// dialog.
class RynOnlineServiceFacts;

class RynAccountCoordinator : public PreferenceObserver {
public:
    /// Makes its window the parent of the messages of a forced logout while it lives. Moved,
    /// never copied; when it ends (or is assigned) it gives the window up unless the client
    /// has a logout pending, which then uses the window and clears it.
    class ConnectivityParentScope {
    public:
        ConnectivityParentScope() = default;
        ConnectivityParentScope(RynAccountCoordinator* coordinator, wxTopLevelWindow* window);
        ConnectivityParentScope(ConnectivityParentScope&& other) noexcept;
        ConnectivityParentScope& operator=(ConnectivityParentScope&& other) noexcept;
        ConnectivityParentScope(const ConnectivityParentScope&) = delete;
        ConnectivityParentScope& operator=(const ConnectivityParentScope&) = delete;
        ~ConnectivityParentScope();

    private:
        void release();
        RynAccountCoordinator* coordinator = nullptr;
        wxTopLevelWindow* window = nullptr;
    };

    /// Answers of `confirmAGBFromError`.
    enum TermsResult : int { TERMS_ACCEPTED = 0, TERMS_DECLINED = 1, TERMS_FAILED = 2 };

    /// Made on first use, never destroyed.
    static RynAccountCoordinator* getInstance();

    RynAccountCoordinator(const RynAccountCoordinator&) = delete;
    RynAccountCoordinator& operator=(const RynAccountCoordinator&) = delete;

    /// With the window it was initialised with: nothing; with another it shuts down first.
    /// A non-null window connects the slots, registers the preference observer and installs
    /// the AI clients' terms question and the online facts (`RynOnlineServiceFacts`).
    void initialize(wxTopLevelWindow* mainWindow);
    /// Disconnects everything, uninstalls the terms question and the online facts (each only
    /// while still ours) and forgets every window.
    void shutdown();
    /// Initialises with the main window (toolkit id 100) when not initialised yet.
    void ensureInitialized();
    bool isInitialized() const { return initialized; }
    /// The client whose events the coordinator serves (null: the process-wide client); takes
    /// effect at the next `initialize`. Tests give their own client.
    void useClient(RynClient* client);
    /// The manager of the AI settings whose word limits the online facts answer (null: the
    /// process-wide one if start-up made it, else the facts answer the defaults); takes effect
    /// at the next `initialize`. Tests give their own.
    void useConfiguration(KaServerConfigurationManager* configuration);

    /// Starts the login flow over the parent (null: the main window); nothing when the
    /// coordinator cannot be initialised. While a login dialog is open it only comes to the
    /// front.
    void requestLogin(wxTopLevelWindow* parent);
    /// Brings the preference dialog (id 305 among the main window's children) to the front
    /// with the page selected (through its `PreferencePageSelection`); nothing while there is
    /// none.
    void requestPreferences(int page);

    /// Asks the user to accept the terms the refused request demanded: 0 accepted and
    /// confirmed, 1 declined, 2 failed (the error was shown) or another terms flow is running
    /// (nothing shown). With loginAfter an acceptance logs in and a decline logs out.
    int confirmAGBFromError(const KaRestError& error, wxTopLevelWindow* parent, bool isUpdate,
                            bool loginAfter);

    ConnectivityParentScope scopedConnectivityParent(wxTopLevelWindow* window);
    /// Null is ignored.
    void setForegroundConnectivityParent(wxTopLevelWindow* window);
    /// Clears only when the window is the current foreground parent.
    void clearForegroundConnectivityParent(wxTopLevelWindow* window);
    void rememberConnectivityParent(wxTopLevelWindow* window);
    void clearConnectivityParentIfNoLogout(wxTopLevelWindow* window);
    /// The scoped parent, else the foreground parent, else the main window.
    wxTopLevelWindow* getConnectivityParent() const;
    wxTopLevelWindow* getCurrentFlowParent() const;
    wxTopLevelWindow* getMainWindow() const;

    bool isLoginDialogOpen() const;
    void closeLoginDialogIfOpen();

    /// Stores the credentials under the account's target; a refusal turns the remember
    /// preference off. True when stored.
    bool storeCredentials(const Credentials& credentials);
    void deleteCredentials();

    // Flow steps.
    void loginOrRegister(wxTopLevelWindow* parent);
    void doRegister();
    void verify();
    void passwordLoss(const wxString& email);
    void confirmPasswordLoss();
    /// The rule box of a refused password: the title, the lead text and one bulleted line per
    /// rule of the error's message.
    void showPasswordPolicyViolationDialog(const KaRestError& error);
    /// The rules of a refused password's message: split at commas and line feeds, an empty
    /// piece between two delimiters kept, a trailing one dropped.
    static std::vector<wxString> splitPolicyRules(const wxString& message);

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    // State, for the flows' callers and tests.
    bool isRegistering() const { return registering; }
    bool isVerifying() const { return verifying; }
    bool isResetInProgress() const { return resetInProgress; }
    bool isTermsFlowRunning() const { return termsFlowRunning; }
    /// Whether a dialog's remember choice waits for a successful login.
    bool hasPendingStoreChoice() const { return pendingStore.has_value(); }

private:
    RynAccountCoordinator();
    ~RynAccountCoordinator() override;

    class TermsHook;
    struct StoreChoice {
        bool store = false;
        Credentials credentials;
    };

    RynClient& client() const;
    void connectComponents();
    void disconnectComponents();
    wxTopLevelWindow* flowParent() const;
    void setStorePreference(bool value);
    /// Keeps the dialog's remember choice for the next successful login.
    void keepStoreChoice(const Credentials& credentials, bool store);
    void forgetStoreChoice();
    void applyStoreChoice();
    /// Asks for the reset mail of the kept credentials; a cancel ends the reset.
    void askForPasswordReset();
    /// Forgets the reset's credentials and choice.
    void endPasswordReset();
    /// Runs an account operation of the client as a task and waits for it over the flow's
    /// parent, busy with a Cancel; false when it was cancelled (its outcome is dropped). The
    /// operation's events follow once the wait has returned.
    bool waitFor(std::function<void(RynClient&)> operation);
    /// The error's own texts, or those of the language table for its reason.
    void showError(wxTopLevelWindow* parent, const KaRestError& error);
    std::optional<KaRestError> lastError(RynEvent event) const;

    SlotResult onBeforeLogin(RynEventSlotData data);
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onServiceStatusChanged(ServiceStatusEventData data);
    SlotResult onUserMessagesReceived(RynEventSlotData data);
    SlotResult onLoginFailed(RynEventSlotData data);
    /// A refused login's follow-up: the terms, the dialog again after a wrong password, the
    /// error shown.
    void handleLoginFailure(const std::optional<KaRestError>& error);
    SlotResult onLoginEnded(RynEventSlotData data);
    SlotResult onKaRecError(RynEventSlotData data);
    SlotResult onUserCreated(RynEventSlotData data);
    SlotResult onVerificationPending(RynEventSlotData data);
    SlotResult onVerificationCodeWrong(RynEventSlotData data);
    SlotResult onVerificationCodeExpired(RynEventSlotData data);
    SlotResult onVerificationSuccessful(RynEventSlotData data);
    SlotResult onPasswordLossPending(RynEventSlotData data);
    SlotResult onPasswordLossFailed(RynEventSlotData data);
    SlotResult onPasswordLossSuccessful(RynEventSlotData data);
    SlotResult onPasswordLossCodeWrong(RynEventSlotData data);
    SlotResult onPasswordLossCodeExpired(RynEventSlotData data);
    SlotResult onCancellationSuccessful(RynEventSlotData data);
    SlotResult onConfigurationChanged(KaServerConfigEventData data);

    Credentials registrationCredentials;
    RynLoginDlg* openLoginDialog = nullptr;
    // Windows are tracked weakly: a window destroyed while a flow runs is forgotten.
    wxWeakRef<wxTopLevelWindow> mainWindow;
    wxWeakRef<wxTopLevelWindow> currentFlowParent;
    wxWeakRef<wxTopLevelWindow> lastFlowParent;
    wxWeakRef<wxTopLevelWindow> scopedParent;
    wxWeakRef<wxTopLevelWindow> foregroundParent;
    bool initialized = false;
    /// Re-entrancy flags of the terms flow and the registration dialog: a nested start from a
    /// modal loop runs on the same thread and gives up at once.
    bool termsFlowRunning = false;
    bool registering = false;
    bool registrationDialogOpen = false;
    bool verifying = false;
    Credentials resetCredentials;
    bool storeAfterReset = false;
    bool resetInProgress = false;
    std::optional<StoreChoice> pendingStore;
    /// What the login dialog's own login reported while the dialog waited for its end: carried
    /// out once the dialog has closed.
    std::optional<KaRestError> deferredLoginFailure;
    bool verificationAfterLogin = false;
    /// Set when the login dialog closed while its login was still under way (cancelled): that
    /// login's refusal and verification are not shown; cleared at its end.
    bool droppingLoginOutcome = false;
    RynClient* ownClient = nullptr;
    RynClient* connectedClient = nullptr;
    KaServerConfigurationManager* ownConfiguration = nullptr;
    KaServerConfigurationManager* connectedConfiguration = nullptr;
    /// The online facts installed while initialised.
    std::shared_ptr<RynOnlineServiceFacts> facts;
    std::unique_ptr<TermsHook> termsHook;
    ScopedConnections connections;
};
