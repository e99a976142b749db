#pragma once

#include "prefs/PreferenceObserver.h"
#include "services/Credentials.h"
#include "services/KaError.h"
#include "services/ServiceSession.h"
#include "services/ryn/AGBClient.h"
#include "services/ryn/AddressDto.h"
#include "services/ryn/AddressesClient.h"
#include "services/ryn/KaClientResult.h"
#include "services/ryn/LanguageModelsClient.h"
#include "services/ryn/QuotaDto.h"
#include "services/ryn/QuotasClient.h"
#include "services/ryn/RynAccountOperations.h"
#include "services/ryn/RynAccountState.h"
#include "services/ryn/RynActiveClients.h"
#include "services/ryn/RynClientServices.h"
#include "services/ryn/RynErrorStore.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLogin.h"
#include "services/ryn/RynLogoutContexts.h"
#include "services/ryn/RynModel.h"
#include "services/ryn/RynPolling.h"
#include "services/ryn/RynServers.h"
#include "services/ryn/RynTakeOver.h"
#include "services/ryn/RynTask.h"
#include "services/ryn/RynUpdateTimer.h"
#include "services/ryn/RynUploads.h"
#include "services/ryn/UserDto.h"
#include "services/ryn/UsersAvvClient.h"
#include "services/ryn/UsersClient.h"
#include "utils/SignalHub.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CredentialsProvider;
class HalLinkCache;
class KaRestClient;
class wxEvtHandler;
class wxThreadEvent;
class wxString;
struct RynClientProviderLink;

KA_SIGNAL_HUB(RynEvent);

/// The one object through which the program talks to the online service: logs a user in and
/// out (with fail-over across the configured servers), keeps the account state (user, terms
/// state, service messages, language models, quota, address, agreements) and raises
/// `RynEvent`s. The job calls and the account operations are done by its members, each of which
/// it gives only what that member uses of it (`RynClientServices`, the objects the member works
/// on) and whose headers state their contracts; the program calls them on the member, which the
/// client's getter gives: the job records (`RynJobList`) and their files (`RynJobStore`), the job
/// poll (`RynPolling`), the creation, upload and deletion of jobs (`RynUploads`), the take-over of
/// results (`RynTakeOver`) and the blocking account operations (`RynAccountOperations`).
///
/// Events and recorded errors reach the subscribers on the GUI thread, queued in the order they
/// were raised, never inside the operation that raised them: subscribers read the client's state
/// (`getErrors`, the getters) while they handle the event. A process-wide singleton; tests make
/// their own instances with their own credentials provider.
///
/// Threads: login, logout and the event handlers run on the GUI thread; client creation,
/// `doLogin`, `handleError`, `addError`, `notify` and `requestLogout` on any thread. Workers are
/// joined and REST clients stopped without holding any lock.
class RynClient : public RynEventObserveable,
                  public PreferenceObserver,
                  private RynClientServices,
                  private RynAccountOperations::Caches {
public:
    /// The process-wide client, made on first use (with the application credentials provider)
    /// and never deleted.
    static RynClient* getInstance();
    /// Stops the process-wide client if it was ever made: no event is raised afterwards, every
    /// REST client is stopped first (so that the update tick and the workers end promptly), then
    /// the update timer and the workers are joined, the workers until `until` at the latest:
    /// one still running then is abandoned with a log line. Creates nothing.
    static void shutdownIfCreated(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

    /// `provider` null: the application credentials provider. The provider must outlive the
    /// client.
    explicit RynClient(CredentialsProvider* provider);
    ~RynClient() override;
    RynClient(const RynClient&) = delete;
    RynClient& operator=(const RynClient&) = delete;

    // Servers and clients ------------------------------------------------------------------
    /// Appends a server URL ("scheme://host:port"); the first one is tried first. Start-up.
    void addServer(const std::string& url);
    /// Forgets every server: the process-wide client pointed at another service (tests).
    void clearServers();
    /// The server list in its current order.
    std::vector<std::string> getServers() const;
    /// Where the local job files lie.
    void setJobPath(const std::filesystem::path& path);
    std::filesystem::path getJobPath() const;

    /// A REST client for the stored user credentials that reached a server (fail-over), or
    /// null.
    std::shared_ptr<KaRestClient> createClient() override;
    /// A REST client for the stored user credentials to the first server, untested; null
    /// without credentials or servers.
    virtual std::shared_ptr<KaRestClient> createRawClient();
    virtual std::shared_ptr<KaRestClient> doCreateClient(const Credentials& credentials);
    virtual std::shared_ptr<KaRestClient> doCreateRawClient(const Credentials& credentials);
    /// A tested REST client for the application's own account.
    std::shared_ptr<KaRestClient> createClientClient() override;

    void setLastClientCreateError(const KaRestError& error);
    std::optional<KaRestError> consumeLastClientCreateError();
    void clearLastClientCreateError();

    // Login and logout -----------------------------------------------------------------------
    /// Logs in with the credentials (GUI thread). A failed login leaves them with the provider
    /// (the verification flow logs in with them again) and records the refusal under
    /// LOGIN_FAILED.
    void login(const Credentials& credentials);
    /// The same with a typed e-mail and password; the caller's copy of the password is wiped.
    void login(const wxString& email, wxString& password);
    /// Logs in with the stored user credentials.
    void login();
    /// The same login with its requests on a worker, so that the window stays responsive: the
    /// outcome arrives as the same events, and LOGIN_ENDED follows them once the worker is done
    /// (after LOGGED_IN the login's follow-up requests come first). An earlier login ends first
    /// (on the caller's thread). While an earlier login on its worker has not ended, the new one
    /// is kept and starts at that login's end (a flow answering the earlier login's outcome
    /// gets its login, whatever the worker's timing); only the newest kept one counts. False,
    /// and nothing done, while the workers are closed (the program's end). GUI thread.
    bool startLogin(const Credentials& credentials);
    bool startLogin();
    /// Stops the requests of the login under way: it ends as a refused login (LOGIN_FAILED,
    /// KACE07) followed by LOGIN_ENDED; a kept login is dropped. Nothing when none runs. GUI
    /// thread.
    void cancelLogin();
    /// Whether the login's worker runs. Any thread.
    bool isLoginRunning() const { return loginState.loginRunning.load(); }
    /// Whether a login started on its worker (or kept to start) has not announced LOGIN_ENDED
    /// yet. GUI thread.
    bool isLoginUnderWay() const { return loginState.underWay(); }
    /// Whether a login waits for an earlier one's end (GUI thread).
    bool hasKeptLogin() const { return loginState.nextLogin.has_value(); }
    /// A REST client that reached the service root with the user's credentials, or null (the
    /// refusal recorded by the context's rules). Any thread.
    std::shared_ptr<KaRestClient> doLogin(bool fetchUser, RequestContextType type) override;
    /// GUI thread, right after a successful `doLogin` of a login.
    /// `resumeService` false: a login on its worker, which must not undo a stop that a logout or
    /// the program's end made meanwhile.
    void finalizeLogin(std::shared_ptr<KaRestClient>& client, bool resumeService = true);
    /// Replaces the user by the one of the client's last answer.
    void extractAndSetUser(const std::shared_ptr<KaRestClient>& client);
    /// Ends the login (GUI thread): every worker has ended and every REST client is stopped when
    /// LOGGED_OUT is queued.
    void logout();
    /// Empties the account state (not the user record, not the errors).
    void clear();
    /// Asks the GUI thread to log out; only the first request counts until it was carried out.
    /// Any thread.
    void requestLogout(const LogoutContext& context);
    void requestLogout(LogoutReason reason) override;
    void handleConnectivityLost();
    /// Tells the status monitor and logs out with the error kept for the logged-out view.
    void handleMaintenance(const KaRestError& error, std::optional<int> retryAfterSeconds);
    void onLogoutRequested(wxThreadEvent& event);
    /// The end of a login's worker (GUI thread): joins it, announces LOGIN_ENDED and starts the
    /// kept login. An end of a login that another replaced since is dropped.
    void onLoginEnded(wxThreadEvent& event);

    /// The context of the logout request under way (kept until the logout carries it out).
    void setLogoutContext(const LogoutContext& context);
    /// The context of the last logout carried out, for its LOGGED_OUT, then reset to NONE
    /// without error. A request made while that logout ran does not change it.
    LogoutContext consumeLogoutContext();
    /// The context of the logout request under way (NONE without one). Any thread.
    LogoutContext getRequestedLogoutContext() const;
    void resetLogoutContext();

    // Account operations on a worker ------------------------------------------------------
    /// Runs `body` on a worker of this client as a task (`RynTask`): a logout and the
    /// program's end stop its requests and join it as they do every worker. `onEnd` runs on the
    /// GUI thread once the body has returned; with `holdEvents` the events the body raised wait
    /// for the caller's `RynTask::release` after that, else they go out as they are raised.
    /// Null, and nothing run, while the workers are closed (the program's end). GUI thread.
    std::shared_ptr<RynTask> startTask(const char* name, std::function<void(RynTask&)> body,
                                       std::function<void()> onEnd, bool holdEvents) override;

    // The job calls: the job records (`RynJobList`) and their files (`RynJobStore`), the poll
    // (`RynPolling`), the creation, upload and deletion of jobs (`RynUploads`) and the download
    // and take-over of results (`RynTakeOver`); each part's header states its contracts -------
    RynJobList& getJobList() { return jobList; }
    const RynJobList& getJobList() const { return jobList; }
    RynJobStore& getJobStore() { return jobStore; }
    const RynJobStore& getJobStore() const { return jobStore; }
    RynPolling& getPolling() { return polling; }
    RynUploads& getUploads() { return uploads; }
    RynTakeOver& getTakeOver() { return takeOvers; }
    /// Writes every listed job's file.
    void saveAllJobs();
    /// Reads the account's job files into the job list (no duplicates).
    void importJobs();
    /// Moves the jobs kept after a password reset back into the current store and the job list
    /// when `previousPassword` opens them; the number moved (0 with a wrong password).
    int unlockEarlierJobs(const std::string& previousPassword);

    // Account operations (`RynAccountOperations`: blocking, the GUI thread; its header states
    // each contract) -------------------------------------------------------------------------
    RynAccountOperations& getAccountOperations() { return accountOperations; }
    const RynAccountOperations& getAccountOperations() const { return accountOperations; }

    // Events and errors ----------------------------------------------------------------------
    /// Queues the event for the GUI thread; dropped while stopping. Any thread.
    void notify(RynEvent event) override;
    void onEvent(wxThreadEvent& event);
    void onErrorEvent(wxThreadEvent& event);
    SlotResult notifyRynEvent(RynEvent value) override;

    /// Records a REST error under the event and queues its delivery; never logs out. Other
    /// error kinds, and lost connections or maintenance in user-action and background requests
    /// (which `handleError` turns into a logout), are not recorded.
    void addError(RynEvent event, const KaError& error) override;
    /// Records the error and asks for a logout when it ends the login; whether it does (false
    /// while stopping).
    bool handleError(RynEvent event, const KaRestError& error,
                     const RestRequestContext& context) override;
    bool handleError(RynEvent event, const KaRestError& error, RequestContextType type);
    /// Whether the error ends the login in that kind of request.
    bool classifyError(const KaRestError& error, RequestContextType type) const;
    /// Copies of the errors recorded under the event, oldest first.
    std::vector<KaRestError> getErrors(RynEvent event) const;
    void clearErrors(RynEvent event);

    // Threads and requests -------------------------------------------------------------------
    /// Hands a started worker to the session of the login it works for (`ServiceSession::adopt`),
    /// which joins it at that login's end; while the list is closed the caller waits for it at
    /// once (a worker registering itself is detached). A worker given with its `ended` flag (set
    /// as its body's last act) is joined as soon as a later registration finds the flag set, so
    /// that ended workers do not pile up while logged in; one without is kept until the logout.
    void registerWorkerThread(std::thread thread,
                              std::shared_ptr<const std::atomic<bool>> ended = nullptr);
    /// Starts `body` on a worker named `name` (`SafeThread`) and registers it with its end flag;
    /// it works for the login the caller works for. Throws std::system_error when no thread can
    /// be started.
    void startWorkerThread(const char* name, std::function<void()> body) override;
    /// The worker handles the session keeps (ended ones not yet reaped included). Any thread.
    std::size_t keptWorkerCountForTests() const;
    /// How long a logout waits for the workers before it abandons the rest.
    static constexpr std::chrono::seconds kLogoutJoinBound = ServiceSession::kEndJoinBound;
    /// Joins the workers, until `until` at the latest (then the rest are abandoned).
    void joinWorkerThreads(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    void reopenWorkerThreads();
    void registerActiveClient(const std::shared_ptr<KaRestClient>& client);
    /// Stops every living REST client this client made, for good.
    void stopAllInFlight();
    /// A guard answering whether the login ended with an error; must not outlive this client.
    RequestGuard makeRequestGuard() const override;

    /// Re-reads the UI language: "de" or "en".
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    std::string getLocale() const;

    // State ------------------------------------------------------------------------------------
    bool isLoggedIn() const { return sessionFlags.loggedIn.load(); }
    bool isLogoutPending() const { return sessionFlags.logoutPending.load(); }
    bool isStopping() const { return sessionFlags.stopping.load(); }
    AgbStatus getAgbStatus() const { return account.agbStatus(); }
    /// A copy of the last user record.
    UserDto getUser() const;
    void setClientCredentials(const Credentials& credentials);

    // Service messages -------------------------------------------------------------------------
    /// The pending messages; empty on any failure (an HTTP failure is recorded under
    /// KAREC_ERROR as a background request).
    std::vector<RynMessage> fetchPendingMessages(const std::shared_ptr<KaRestClient>& client);
    std::vector<RynMessage> fetchPendingMessages();
    /// PUTs {"read": true} to each message in order; the first failure is recorded and stops
    /// the rest. Nothing while logged out.
    void markAsRead(const std::vector<RynMessage>& messages);
    std::vector<RynMessage> getPendingMessages() const;
    void clearPendingMessages();

    // Terms and language models ----------------------------------------------------------------
    /// "missing", "valid", "outdated"; any other text changes nothing.
    void setAGBState(const std::string& text);
    /// The valid terms' HTML through the client of a refused login.
    KaClientResult<std::string, AGBGetValidOutcome>
    getValidAGB(const std::shared_ptr<KaRestClient>& client);
    /// Accepts the terms through the client of a refused login; `VALID` on success.
    KaClientResult<NoValue, AGBConfirmOutcome>
    confirmAGB(const std::shared_ptr<KaRestClient>& client);
    /// The HTML of the valid terms, empty when not available.
    std::string getActualValidAGB();
    /// Accepts the terms for the logged-in user; AGB_UPDATED.
    void updateAGB();
    /// Due every six hours, or while the list is empty (logged in, no worker running).
    bool shouldRefreshLanguageModels() const;
    void refreshLanguageModelsAsync();
    void doRefreshLanguageModels();
    void setLanguageModels(std::vector<RynModel> models);
    std::vector<RynModel> getLanguageModels() const;
    /// For tests of the refresh period: the time of the last read, in microseconds since the
    /// epoch.
    void setLastLanguageModelsRefreshForTests(std::int64_t microseconds);
    /// Tests only: the update timer's period (30 s unless set), for timers started afterwards.
    void setUpdatePeriodForTests(std::chrono::milliseconds period) {
        updateTimer.setPeriod(period);
    }

    /// The six hours between two reads of the model list, in microseconds.
    static constexpr std::int64_t kLanguageModelsRefreshPeriod = 21'600'000'000;

    // Account caches (any thread; getters return copies) ---------------------------------------
    // Each `refresh...` reads with the client and answers whether the cache changed (the quota:
    // whether one was read and stored); failures go to `handleError` as background requests.
    // `do...` runs one read with a client of its own, `...Async` starts it on a worker unless
    // one runs (logged in only), `request...Async` the same only while nothing is loaded.
    QuotaDto getQuota() const;
    bool hasQuotaLoaded() const;
    /// Stores the quota; QUOTA_CHANGED at the first store and when one of the numbers changed.
    void setQuota(QuotaDto value);
    bool refreshQuota(const std::shared_ptr<KaRestClient>& client) override;
    void doRefreshQuota();
    void refreshQuotaAsync();
    void requestQuotaAsync();
    /// Microseconds since the epoch of the last quota read (or of its request by the timer).
    std::int64_t getLastQuotaRefresh() const { return account.lastQuotaRead(); }

    std::optional<AddressDto> getUserAddress() const;
    bool hasUserAddressLoaded() const;
    /// Stores address and loaded flag; whether anything observable changed (the seven fields,
    /// presence or the flag; links are stored but not compared). Raises no event.
    bool setUserAddress(std::optional<AddressDto> address, bool loaded) override;
    /// A 404 is an account without address.
    bool refreshUserAddress(const std::shared_ptr<KaRestClient>& client);
    void doRefreshUserAddress();
    void refreshUserAddressAsync();
    void requestUserAddressAsync();

    AvvsDto getAvvs() const;
    std::string getValidAvvHtml() const;
    bool hasAvvsLoaded() const;
    bool setAvvsLoaded(bool loaded);
    /// Reads the agreements and the valid template.
    bool refreshAvvs(const std::shared_ptr<KaRestClient>& client) override;
    void doRefreshAvvs();
    void refreshAvvsAsync();
    void requestAvvsAsync();

    /// For benchmarks: REST clients made from now on share the navigation cache (true, the
    /// default) or each navigates on its own.
    void setSharedLinkCacheEnabled(bool enabled);

protected:
    /// The update timer's tick (timer thread): starts the workers of the job poll, the quota
    /// rule and the model list when due. No request runs on the timer thread.
    void onUpdateTimer();
    void startUpdateTimer();
    void stopUpdateTimer();

private:
    static std::atomic<bool> rynClientCreated;
    /// Queues a task's events in their order; a cancelled task's are dropped with the errors
    /// recorded for them, its logout requests queued all the same. GUI thread.
    void releaseTaskEvents(const std::vector<std::pair<int, int>>& events, bool drop);

    struct LoginEndNotice;
    using FlagReset = RynFlagReset;
    static const bool errorLocalization;

    void registerWorkerThread(std::uint64_t login, std::thread thread,
                              std::shared_ptr<const std::atomic<bool>> ended);
    void startWorkerThread(std::uint64_t login, const char* name,
                           std::function<void()> body) override;
    void queueThreadEvent(int type, int payload);
    /// Starts `body` on a named worker unless logged out or a worker of that flag runs.
    void startRefreshWorker(RynAccountState::Read read, const char* name,
                            void (RynClient::*body)());
    /// Records an error whose texts are final (no lookup by reason) and queues its event.
    void recordLocalError(RynEvent event, const KaRestError& error) override;

    /// The service's endpoint clients (stateless) of the login and the account reads.
    UsersClient usersClient;
    AGBClient agbClient;
    LanguageModelsClient languageModelsClient;
    AddressesClient addressesClient;
    UsersAvvClient usersAvvClient;
    QuotasClient quotasClient;

    RynErrorStore errors;
    /// The session's flags, and the login on its worker.
    RynSessionFlags sessionFlags;
    RynLogin loginState;
    RynActiveClients activeClients;
    RynServers servers;
    CredentialsProvider* credentialsProvider;
    std::shared_ptr<HalLinkCache> linkCache;
    std::atomic<bool> sharedLinkCache{true};
    RynLogoutContexts logoutContexts;
    /// The user record, the terms' state and the account caches.
    RynAccountState account;
    /// The parts that do the job calls and the account operations, each given what it uses.
    RynJobList jobList{*this};
    RynJobStore jobStore{*this, *credentialsProvider, [this] { return servers.jobPath(); }};
    RynPolling polling{*this, sessionFlags, jobList, jobStore};
    RynUploads uploads{*this,    sessionFlags, jobList,
                       jobStore, polling,      [this] { refreshQuotaAsync(); }};
    RynTakeOver takeOvers{*this, sessionFlags, jobStore, polling};
    RynAccountOperations accountOperations{
        *this, *this, account, sessionFlags, *credentialsProvider, jobStore};
    /// Gone with this client: work posted for later finds it expired.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    RynUpdateTimer updateTimer{[this] { onUpdateTimer(); }};
    wxEvtHandler* eventHandler = nullptr;
    /// The status monitor's way to `createRawClient`, cut when this client goes.
    std::shared_ptr<RynClientProviderLink> providerLink;
};
