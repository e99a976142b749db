/*
 * Runs a user's session with the online service: it logs in, keeps the account's data fresh and
 * tears the session down at logout. Background work runs on worker threads, and its outcomes come
 * back as queued wx events, whose handlers notify the observers, carry out logouts and start a
 * login that had to wait. Atomic session flags steer this: stopping silences events and errors,
 * loggedIn gates the refreshes, and logoutPending lets one logout request through at a time.
 * Teardown keeps an order: stop the requests, stop the timer, join the workers, then clear the
 * state.
 */
#include "services/ryn/RynClient.h"

#include "files/SecretValue.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "services/ClientFactory.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/RestResponse.h"
#include "services/ServiceSession.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLog.h"
#include "services/ryn/RynPolling.h"
#include "services/ryn/RynTakeOver.h"
#include "services/ryn/RynTask.h"
#include "services/ryn/RynUploads.h"
#include "services/ryn/RynWorkerLogin.h"
#include "services/status/StatusManager.h"
#include "utils/Converter.h"
#include "utils/DateUtils.h"
#include "utils/PrefIds.h"
#include "utils/SafeThread.h"
#include "utils/Version.h"

#include <Poco/Net/NetException.h>
#include <Poco/Timestamp.h>
#include <jansson.h>
#include <wx/event.h>

#include <algorithm>
#include <stdexcept>

// The integer payload differs by type: a RynEvent for the client and error events, the login's
// number for the login's end, and an unused 0 for the logout. An error does not travel with its
// event but waits in errors until the handler has run.
wxDEFINE_EVENT(RYNCLIENT_EVENT, wxThreadEvent);
wxDEFINE_EVENT(RYNERROR_EVENT, wxThreadEvent);
wxDEFINE_EVENT(RYNLOGOUT_EVENT, wxThreadEvent);
wxDEFINE_EVENT(RYNLOGINEND_EVENT, wxThreadEvent);

// Lets the shutdown tell whether the instance exists without calling getInstance, which would
// construct it.
std::atomic<bool> RynClient::rynClientCreated{false};
const bool RynClient::errorLocalization = true;

namespace {

// 300 s x 1000 x 1000 = 300,000,000 microseconds; the LL suffix makes the whole product 64 bits
// wide.
constexpr std::int64_t kQuotaRefreshPeriodMicroseconds = 300LL * 1000 * 1000;

// Wall-clock time, so a change of the system clock shifts the refresh periods measured with it.
std::int64_t nowMicroseconds() {
    return Poco::Timestamp().epochMicroseconds();
}

/// "de" or "en" from the UI language preference.
std::string serviceLocale() {
    // Without preferences the language is empty. The comparison is exact, so an empty value and a
    // regional one such as "de_AT" both give "en".
    const std::string language =
        mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
    return language == "de" ? "de" : "en";
}

/// The reason member of the client's last answer.
std::string answerReason(const KaRestClient& client) {
    // Has to be read before the client sends its next request, which replaces the answer.
    return client.getStringValue("reason");
}

/// Where the refusal of the credentials check goes: a login's is the login's failure; that of a
/// request within the session is that request's error (the session's end, when it ends it, is
/// told by the logout it brings, and a failed login would be told once more).
RynEvent refusalEvent(RequestContextType type) {
    return type == RequestContextType::LOGIN ? RynEvent::LOGIN_FAILED : RynEvent::KAREC_ERROR;
}

} // namespace

/// The status monitor's way to this client's untested REST clients. The monitor may call it
/// on a check worker at any time; the client cuts the link under the lock when it goes.
struct RynClientProviderLink {
    // The provider holds this for the whole creation of a client, so the destructor, which clears
    // owner under it, waits for a call under way.
    std::mutex mutex;
    RynClient* owner = nullptr;
};

// The function-local static is initialised once even when several threads arrive together. The
// instance is not deleted here, so static destruction does not run its destructor;
// shutdownIfCreated does the stopping at the program's end.
RynClient* RynClient::getInstance() {
    static RynClient* instance = [] {
        auto* made = new RynClient(nullptr);
        // The other services report here what the process-wide client decides about.
        ServiceSession& session = ServiceSession::getInstance();
        // Only the process-wide client is wired up: one constructed directly leaves the session's
        // handlers alone. The captured raw pointer relies on the instance staying alive.
        session.setConnectivityLostHandler([made] { made->handleConnectivityLost(); });
        session.setMaintenanceHandler(
            [made](const KaRestError& error, std::optional<int> retryAfterSeconds) {
                made->handleMaintenance(error, retryAfterSeconds);
            });
        return made;
    }();
    // Set once the instance is complete, so whoever reads true gets the existing client from
    // getInstance.
    rynClientCreated.store(true);
    return instance;
}

// Stops requests, timer and workers, with the joins bounded by until. Unlike a logout it neither
// saves the jobs nor clears the credentials, and it leaves stopping set. Without an instance it
// returns at once instead of creating one just to stop it.
void RynClient::shutdownIfCreated(std::chrono::steady_clock::time_point until) {
    if (!rynClientCreated.load())
        return;
    RynClient* client = getInstance();
    // Set before the first sweep: a client that registers after the sweep sees the flag and is
    // asked to stop at once, so none slips through.
    client->sessionFlags.stopping.store(true);
    // The requests first: a tick or a worker blocked in one ends with it, so that the joins
    // below do not wait for the service.
    client->stopAllInFlight();
    client->stopUpdateTimer();
    // Repeated now that the timer is stopped, for whatever a last tick registered after the first
    // sweep.
    client->stopAllInFlight();
    client->joinWorkerThreads(until);
}

// A null provider selects the application's own credentials. The read times start at the present
// moment, not at zero.
RynClient::RynClient(CredentialsProvider* provider)
    : credentialsProvider(provider != nullptr ? provider : &AppCredentialsProvider::getInstance()),
      linkCache(std::make_shared<HalLinkCache>()), account(nowMicroseconds()) {
    // Events may be queued here from any thread and are processed by the wx event loop, which
    // carries a worker's outcome over to the GUI thread. The destructor deletes the handler.
    eventHandler = new wxEvtHandler();
    eventHandler->Bind(RYNCLIENT_EVENT, &RynClient::onEvent, this);
    eventHandler->Bind(RYNERROR_EVENT, &RynClient::onErrorEvent, this);
    eventHandler->Bind(RYNLOGOUT_EVENT, &RynClient::onLogoutRequested, this);
    eventHandler->Bind(RYNLOGINEND_EVENT, &RynClient::onLoginEnded, this);
    servers.setLocale(serviceLocale());
    if (mainPrefs != nullptr)
        mainPrefs->registerObserver(this, PREFID_LANGUAGE);

    // The provider captures the shared link and not this client: the status manager may keep the
    // lambda longer than the client lives, and then finds owner null and returns no client.
    auto link = std::make_shared<RynClientProviderLink>();
    link->owner = this;
    providerLink = link;
    StatusManager::getInstance().setRawClientProvider([link]() -> std::shared_ptr<KaRestClient> {
        std::lock_guard lock(link->mutex);
        return link->owner != nullptr ? link->owner->createRawClient() : nullptr;
    });
}

// The ties to the outside are cut first (preferences, status monitor), then the requests and
// workers end. The event handler goes after that, because workers queue events to it until they
// are joined.
RynClient::~RynClient() {
    lifeToken.reset();
    if (mainPrefs != nullptr)
        mainPrefs->deregisterObserver(this, PREFID_LANGUAGE);
    {
        std::lock_guard lock(providerLink->mutex);
        providerLink->owner = nullptr;
    }
    sessionFlags.stopping.store(true);
    stopAllInFlight();
    stopUpdateTimer();
    stopAllInFlight();
    joinWorkerThreads();
    // After the requests have stopped, as the logout saves them.
    saveAllJobs();
    if (eventHandler != nullptr) {
        eventHandler->Unbind(RYNCLIENT_EVENT, &RynClient::onEvent, this);
        eventHandler->Unbind(RYNERROR_EVENT, &RynClient::onErrorEvent, this);
        eventHandler->Unbind(RYNLOGOUT_EVENT, &RynClient::onLogoutRequested, this);
        eventHandler->Unbind(RYNLOGINEND_EVENT, &RynClient::onLoginEnded, this);
        // Discards what the joined workers still queued, the finish calls of tasks among it, so
        // that none of it runs later against this client.
        eventHandler->DeletePendingEvents();
        delete eventHandler;
        eventHandler = nullptr;
    }
    clear();
}

// Servers and clients ---------------------------------------------------------------------

void RynClient::addServer(const std::string& url) {
    servers.add(url);
}

void RynClient::clearServers() {
    servers.clear();
}

std::vector<std::string> RynClient::getServers() const {
    return servers.list();
}

void RynClient::setJobPath(const std::filesystem::path& path) {
    servers.setJobPath(path);
}

std::filesystem::path RynClient::getJobPath() const {
    return servers.jobPath();
}

// Builds a client for the first server of the list without testing the session, so a non-null
// result does not mean that the service accepts the credentials. Null when no server is listed or
// the credentials are not ok.
std::shared_ptr<KaRestClient> RynClient::doCreateRawClient(const Credentials& credentials) {
    const std::optional<std::string> url = servers.first();
    if (!url || !credentials.isOk())
        return nullptr;
    // The password goes to the client as the wiping value it is kept in.
    std::shared_ptr<KaRestClient> client;
    // An address rejected as an invalid argument is logged and gives null, like a missing server;
    // other exceptions pass to the caller.
    try {
        client.reset(KaRestClient::createClientToCustomServer(
            *url, std::string(credentials.getUser()), credentials.getPassword(), VERSION));
    } catch (const std::invalid_argument& e) {
        logRynClientLine(e.what());
        return nullptr;
    }
    ClientFactory::configureClient(client, getLocale());
    if (sharedLinkCache.load())
        client->setLinkCache(linkCache);
    // Registered last, when fully configured, because registering may stop the client at once:
    // during a teardown or after a cancelled login the caller receives one already asked to stop.
    registerActiveClient(client);
    return client;
}

// Looks for a server that passes the session test. The number of attempts is fixed at the start:
// with three servers there are at most three, and each asks for the first server anew after the
// previous one was rotated. Maintenance leaves an error for consumeLastClientCreateError; when all
// attempts fail the result is null without an error, and doLogin tells the two apart by that.
std::shared_ptr<KaRestClient> RynClient::doCreateClient(const Credentials& credentials) {
    // An error left by an earlier attempt must not be taken for this one's.
    clearLastClientCreateError();
    const std::size_t attempts = servers.count();
    if (attempts == 0 || !credentials.isOk())
        return nullptr;
    for (std::size_t i = 0; i < attempts; ++i) {
        const std::optional<std::string> url = servers.first();
        std::shared_ptr<KaRestClient> client = doCreateRawClient(credentials);
        if (!client || !url)
            return nullptr;
        if (client->testSession())
            return client;
        const KaRestError error(client->getResponseStatusCode(), client->getResponseString());
        // Maintenance counts for the whole service: it is reported globally and the remaining
        // servers are not tried.
        if (KaErrorUtil::isMaintenanceError(error)) {
            setLastClientCreateError(error);
            StatusManager::getInstance().reportGlobalUnavailable(
                error, client->getLastResponse().getRetryAfterSeconds());
            return nullptr;
        }
        logRynClientLine("Connection to " + *url + " not working");
        servers.rotate(*url);
    }
    return nullptr;
}

std::shared_ptr<KaRestClient> RynClient::createClient() {
    const std::optional<Credentials> stored = credentialsProvider->getUserCredentials();
    return stored ? doCreateClient(*stored) : nullptr;
}

// What the status monitor's provider calls. The session is not tested, so the server order and the
// last create error stay as they are.
std::shared_ptr<KaRestClient> RynClient::createRawClient() {
    const std::optional<Credentials> stored = credentialsProvider->getUserCredentials();
    return stored ? doCreateRawClient(*stored) : nullptr;
}

std::shared_ptr<KaRestClient> RynClient::createClientClient() {
    return doCreateClient(credentialsProvider->getClientCredentials());
}

void RynClient::setLastClientCreateError(const KaRestError& error) {
    servers.setCreateError(error);
}

std::optional<KaRestError> RynClient::consumeLastClientCreateError() {
    return servers.consumeCreateError();
}

void RynClient::clearLastClientCreateError() {
    servers.clearCreateError();
}

// Local job store and job list -----------------------------------------------------------

void RynClient::saveAllJobs() {
    // The list stays locked until the last job is saved, so the loop runs over a list that does
    // not change.
    RynJobList::Locked listed(jobList);
    for (const auto& job : listed.jobs())
        jobStore.saveJob(job);
}

void RynClient::importJobs() {
    // The files are read without the job list's lock, which the GUI thread takes.
    RynJobStore::Read read = jobStore.readAll();
    jobList.addRead(std::move(read.records), std::move(read.unconfirmed));
}

// The store does its work before the list is locked, as in importJobs, so the GUI thread does not
// wait for the files. Returns how many jobs were added, 0 when the store gave none.
int RynClient::unlockEarlierJobs(const std::string& previousPassword) {
    std::vector<std::shared_ptr<RynJob>> moved = jobStore.unlockEarlier(previousPassword);
    RynJobList::Locked listed(jobList);
    const int count = static_cast<int>(moved.size());
    for (auto& job : moved)
        listed.add(std::move(job));
    return count;
}

// Login and logout ------------------------------------------------------------------------

void RynClient::login(const Credentials& credentials) {
    // The blocking login: doLogin and finalizeLogin run on the calling thread, where startLogin
    // uses a worker. A running session ends first, and its logout context is reset so that a
    // reason left from an earlier request is not told for it.
    if (sessionFlags.loggedIn.load()) {
        resetLogoutContext();
        logout();
    }
    notify(RynEvent::BEFORE_LOGIN);
    // Whatever was opened for an earlier login (the AI assistant's connections) closes before
    // these credentials are used.
    ServiceSession::getInstance().end();
    credentialsProvider->setUserCredentials(credentials);
    std::shared_ptr<KaRestClient> client = doLogin(true, RequestContextType::LOGIN);
    if (client)
        finalizeLogin(client);
}

/// Queues the end of a login's worker when its body is left, on every way out, after every
/// event of the login.
struct RynClient::LoginEndNotice {
    RynClient& owner;
    // Lets onLoginEnded tell the latest worker's end from one that is outdated or already handled.
    std::uint64_t number;
    ~LoginEndNotice() { owner.queueThreadEvent(RYNLOGINEND_EVENT, static_cast<int>(number)); }
};

// Logs in on a worker. Call it on the thread that handles the events: the two login numbers and
// nextLogin are used without a lock here, in logout and in onLoginEnded. True means started or
// kept for later, not logged in; false means that the workers are closed.
bool RynClient::startLogin(const Credentials& credentials) {
    // The numbers differ while the latest worker's end has not been handled. With 3 started and 2
    // ended, this call only keeps its credentials, and another call overwrites them, so the last
    // one wins. When login 3 ends, onLoginEnded raises the ended number to 3 and starts the kept
    // login as number 4.
    if (loginState.loginThreadNumber != loginState.endedLoginNumber) {
        // The earlier login's outcome may be out already while its worker is still finishing:
        // this login follows at its end.
        loginState.nextLogin = credentials;
        return true;
    }
    loginState.nextLogin.reset();
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        // Closed workers mean that a logout or the program's end is collecting threads; a login
        // started now would escape that.
        if (loginState.workerThreadsClosed)
            return false;
    }
    if (sessionFlags.loggedIn.load()) {
        resetLogoutContext();
        logout();
    }
    // Both flags are set before the worker exists. Set later, they could overwrite what a quick
    // worker has already reset, or erase a cancel.
    loginState.loginCancelled.store(false);
    loginState.loginRunning.store(true);
    notify(RynEvent::BEFORE_LOGIN);
    // Whatever was opened for an earlier login closes before these credentials are used.
    ServiceSession::getInstance().end();
    credentialsProvider->setUserCredentials(credentials);
    // The member takes this number only once the thread exists. If creating the thread throws, the
    // two numbers still agree, and the next login is not kept waiting for a worker that never ran.
    const std::uint64_t number = loginState.loginThreadNumber + 1;
    std::thread worker;
    try {
        worker = SafeThread::create("RynClient::login", [this, number] {
            // These objects are destroyed in reverse order, so the end notice is queued before the
            // two flag guards go. That does no harm to a following login: onLoginEnded joins this
            // thread before it starts one, and the flags are set anew after that.
            const FlagReset running{loginState.loginRunning};
            const FlagReset cancelled{loginState.loginCancelled};
            const LoginEndNotice end{*this, number};
            std::shared_ptr<KaRestClient> client = doLogin(true, RequestContextType::LOGIN);
            // A cancel after the service let the login in comes too late to refuse it.
            if (client)
                finalizeLogin(client, false);
        });
    } catch (...) {
        // No worker exists that could reset the flag, and cancelLogin would go on taking a login
        // for running.
        loginState.loginRunning.store(false);
        throw;
    }
    std::thread earlier;
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        // The swap empties the member first, since assigning to a std::thread that is still
        // joinable terminates the program. The old thread is joined after the lock is released.
        earlier.swap(loginState.loginThread);
        loginState.loginThread = std::move(worker);
        loginState.loginThreadNumber = number;
    }
    // Only an ended login's worker can be left here.
    joinOrDetach(earlier);
    return true;
}

// Without stored credentials the login still starts, with default-constructed ones, so that its
// outcome is told by events like that of other logins.
bool RynClient::startLogin() {
    const std::optional<Credentials> stored = credentialsProvider->getUserCredentials();
    return startLogin(stored ? *stored : Credentials());
}

void RynClient::cancelLogin() {
    // Drops a waiting login even when none is running.
    loginState.nextLogin.reset();
    if (!loginState.loginRunning.load())
        return;
    // The flag comes before the stop: a client the worker makes after the sweep sees it while
    // registering and is stopped too. The sweep covers all listed clients, not just the login's.
    loginState.loginCancelled.store(true);
    stopAllInFlight();
}

void RynClient::onLoginEnded(wxThreadEvent& event) {
    const auto number = static_cast<std::uint64_t>(event.GetInt());
    // An outdated or repeated notice is ignored. When a logout has taken the thread already, the
    // notice still counts: the swap below yields an empty thread and the numbers are brought
    // level.
    if (number != loginState.loginThreadNumber || number == loginState.endedLoginNumber)
        return;
    std::thread ended;
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        ended.swap(loginState.loginThread);
    }
    // The worker queued this as its last act: the join is at most its return.
    joinOrDetach(ended);
    // Levelled before the waiting login starts; otherwise startLogin would see a login under way
    // and merely keep the credentials again.
    loginState.endedLoginNumber = number;
    if (loginState.nextLogin) {
        const Credentials next = std::move(*loginState.nextLogin);
        // Moving from the value leaves the optional engaged, so it needs an explicit reset.
        loginState.nextLogin.reset();
        startLogin(next);
    }
    // Told directly and not through notify, which drops events while stopping is set. Observers
    // get it also when a waiting login has just been started.
    notifyRynEvent(RynEvent::LOGIN_ENDED);
}

void RynClient::login(const wxString& email, wxString& password) {
    const Credentials credentials(Converter::wxstr2str(email), SecretValue::fromWxString(password));
    // The password is taken by reference for this: the caller's own string is wiped before the
    // login begins, whatever its outcome.
    SecretValue::wipe(password);
    login(credentials);
}

void RynClient::login() {
    const std::optional<Credentials> stored = credentialsProvider->getUserCredentials();
    login(stored ? *stored : Credentials());
}

// Makes a tested client, checks the account by reading the root and, on request, loads the user.
// Failures are reported here, and the caller just sees null. The type decides what a failure
// means: a login gets LOGIN_FAILED, a user action without a connection asks for a logout, and a
// background request without one stays silent unless the service announced maintenance.
std::shared_ptr<KaRestClient> RynClient::doLogin(bool fetchUser, RequestContextType type) {
    std::shared_ptr<KaRestClient> client = createClient();
    if (!client) {
        const bool forLogin = type == RequestContextType::LOGIN;
        // An error stored while the client was made, such as maintenance, says more than the
        // connection errors below, so it is looked at first.
        if (std::optional<KaRestError> error = consumeLastClientCreateError()) {
            handleError(forLogin ? RynEvent::LOGIN_FAILED : RynEvent::KAREC_ERROR, *error, type);
            return nullptr;
        }
        if (type == RequestContextType::BACKGROUND || sessionFlags.stopping.load())
            return nullptr;
        // With no server listed no attempt was made at all, so the error names the missing
        // configuration instead of a failed connection.
        if (forLogin && getServers().empty()) {
            handleError(RynEvent::LOGIN_FAILED,
                        KaRestError(-1, u"Online service not configured",
                                    u"This installation names no online service.",
                                    u"SERVICE_NOT_CONFIGURED"),
                        RequestContextType::LOGIN);
            return nullptr;
        }
        if (forLogin) {
            handleError(RynEvent::LOGIN_FAILED,
                        KaRestError(-1, u"Can't create connection",
                                    u"Connection to ryn speech recognition failed.", u"KACE01"),
                        RequestContextType::LOGIN);
            return nullptr;
        }
        // The client is also null when no credentials are stored, as after a logout, and that is
        // not a lost connection.
        if (credentialsProvider->getUserCredentials())
            handleConnectivityLost();
        return nullptr;
    }
    try {
        // Passing the session test is not enough: the service can still refuse the account here,
        // and the status and reason of its answer choose the branch below.
        client->resourceGet(HalPath{hal::rel::root});
    } catch (const Poco::Net::HTTPException&) {
        // Status and reason are copied now, because the verification request below replaces the
        // client's last answer.
        const int status = client->getResponseStatusCode();
        const std::string reason = answerReason(*client);
        // Terms and verification problems are reported as a login's whatever the request's type.
        // classifyError ends no session for that type, so they do not bring a logout.
        const RestRequestContext loginContext{RequestContextType::LOGIN, client};
        if (status == 403 && (reason == "KAE02" || reason == "KAE15")) {
            // KAE02 gives MISSING and KAE15 gives OUTDATED. The state is stored before the error
            // is queued, so that an observer of LOGIN_FAILED already finds it.
            account.setAgbStatus(reason == "KAE02" ? AgbStatus::MISSING : AgbStatus::OUTDATED);
            handleError(RynEvent::LOGIN_FAILED, KaRestError(status, client->getResponseString()),
                        loginContext);
        } else if (reason == "KAE01") {
            handleError(RynEvent::LOGIN_FAILED, KaRestError::createFromDTO(client), loginContext);
            try {
                client->resourcePost(HalRel("userVerification"), std::string());
                const Verification verification = Verification::createFromDTO(client);
                if (verification.verificationPending) {
                    // Stored before the event, whose observers look for it.
                    accountOperations.setVerificationPending(verification);
                    notify(RynEvent::VERIFICATION_PENDING);
                }
            } catch (const Poco::Net::HTTPException&) {
                handleError(RynEvent::KAREC_ERROR, KaRestError::createFromDTO(client),
                            loginContext);
            }
        } else {
            handleError(refusalEvent(type), KaRestError(status, client->getResponseString()),
                        RestRequestContext{type, client});
        }
        return nullptr;
    }
    // A caller that needs no more than a checked client, such as getActualValidAGB, skips this
    // read and leaves the stored user and terms' state alone.
    if (fetchUser) {
        const auto result = usersClient.getMyUser(client);
        if (result.outcome == UserGetOutcome::OK && result.value) {
            account.setUser(*result.value);
            // Reads from the answer that getMyUser left in the client, so no other request may
            // come between the two.
            setAGBState(client->getStringValue("agbStatus"));
        } else {
            // A failed result without an error of its own gets a general one, so that the failure
            // is still reported.
            const KaRestError error = result.error
                                          ? *result.error
                                          : KaRestError(-1, u"Failed to fetch user profile",
                                                        u"Failed to fetch user profile", u"KACE00");
            handleError(refusalEvent(type), error, RestRequestContext{type, client});
            return nullptr;
        }
    }
    // Only a login starts a session. The check of a request within the session changes
    // nothing about it: a logout asked for meanwhile (the credentials refused by another
    // request) still carries its reason, and one carried out meanwhile stays done.
    if (type == RequestContextType::LOGIN) {
        // loggedIn is set last: the refreshes test it first and must then find the logout flags of
        // the previous session already cleared.
        sessionFlags.logoutRequested.store(false);
        sessionFlags.logoutPending.store(false);
        sessionFlags.loggedIn.store(true);
    }
    return client;
}

// Does what follows an accepted login, on the calling thread, which for startLogin is the login's
// worker: announces the session, brings the locale and uploads up to date, fetches the messages
// and starts the refreshes and the timer.
void RynClient::finalizeLogin(std::shared_ptr<KaRestClient>& client, bool resumeService) {
    if (resumeService) {
        // The blocking login may follow a shutdown that left the service stopped, so it reopens
        // it. A login's worker passes false and gives way instead: reopening would undo a teardown
        // that began while it was logging in.
        sessionFlags.stopping.store(false);
        reopenWorkerThreads();
    } else if (sessionFlags.stopping.load()) {
        return;
    }
    // The locale update and the resumed uploads may move the client within the service's
    // resources; it is put back so that the message read starts where doLogin left it.
    const KaRestClient::HalNavigationPoint position = client->getHalNavigationPoint();
    StatusManager::getInstance().reportGlobalAvailable();
    StatusManager::getInstance().checkSubsystemsAsync();
    notify(RynEvent::LOGGED_IN);

    accountOperations.updateUserLocale(client, getLocale());
    uploads.resume(client);
    client->restoreHalNavigationPoint(position);

    // Stored before the event, so that its observers find the messages in getPendingMessages.
    account.setMessages(fetchPendingMessages(client));
    if (!getPendingMessages().empty())
        notify(RynEvent::USER_MESSAGES_RECEIVED);

    // Refreshes run on workers, so a slow answer does not hold up the login. The timer comes last;
    // a tick that meets a model read still running starts no second one, as startRead refuses it.
    refreshQuotaAsync();
    refreshLanguageModelsAsync();
    refreshUserAddressAsync();
    refreshAvvsAsync();
    startUpdateTimer();
}

void RynClient::extractAndSetUser(const std::shared_ptr<KaRestClient>& client) {
    UserDto read = UserDto::createFromDTO(client);
    account.setUser(std::move(read));
}

// Ends the session on the calling thread. Workers go through requestLogout instead, because this
// joins them. The jobs are saved before the credentials are cleared, and the memory is cleared
// only after the joins, so that a late worker does not fill it again.
void RynClient::logout() {
    // A login kept to follow one under way is not wanted any more.
    loginState.nextLogin.reset();
    // The reason is taken now: a worker that asks for a logout before the teardown below has
    // stopped it must not change what LOGGED_OUT tells.
    logoutContexts.carryOut(sessionFlags.logoutPending.load());
    // With loggedIn off, ticks and refreshes return at once. stopping also silences the events and
    // errors of the requests cut off below.
    sessionFlags.loggedIn.store(false);
    sessionFlags.logoutRequested.store(false);
    sessionFlags.logoutPending.store(false);
    sessionFlags.stopping.store(true);
    // The requests under way first (a tick's among them), then the timer, so that no tick starts
    // a worker meanwhile. Clients made from here on are stopped as they register.
    stopAllInFlight();
    stopUpdateTimer();
    std::thread login;
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        // Closing and taking the thread happen under one lock, so a worker registered afterwards
        // finds the workers closed and is dealt with by its own caller.
        loginState.workerThreadsClosed = true;
        login.swap(loginState.loginThread);
    }
    // The records are saved once the requests have stopped, so that nothing the service holds
    // delays the logout, and while the credentials still open the store.
    saveAllJobs();
    // Nothing opens with these credentials any more, neither here nor in the other services.
    credentialsProvider->clearUserCredentials();
    // The end of the login stops what it opened (the AI assistant's sockets too) and joins its
    // workers; one that does not end within the bound (a file read, say) is abandoned with a log
    // line rather than holding the window.
    const auto until = std::chrono::steady_clock::now() + kLogoutJoinBound;
    ServiceSession::getInstance().end(until);
    std::vector<std::thread> left;
    left.push_back(std::move(login));
    // Shares the deadline of the session's end above, so this thread gets the time the other
    // workers left over and not a second full bound.
    joinWithin(std::move(left), until, "online-service login");
    // Dropped while stopping still keeps new errors out.
    errors.clear();
    // Lifted before LOGGED_OUT, which notify would otherwise drop, and before an observer of that
    // event can start the next login.
    sessionFlags.stopping.store(false);
    reopenWorkerThreads();
    clear();
    linkCache->clear();
    notify(RynEvent::LOGGED_OUT);
}

// Forgets the session's data in memory without raising events. The job list is emptied too, so
// saveAllJobs has to run first, as it does in logout and in the destructor.
void RynClient::clear() {
    account.clearQuota();
    account.setAgbStatus(AgbStatus::UNKNOWN);
    accountOperations.clearPending();
    account.clearAddress();
    account.clearAvvs();
    clearPendingMessages();
    account.clearModels();
    jobList.clear();
    polling.clear();
    jobStore.reset();
}

void RynClient::requestLogout(const LogoutContext& context) {
    // The exchange sets the flag and returns its old value in one step. When three workers are
    // refused at the same moment, one gets through and its reason is kept; the other two return
    // here until the request has been handled.
    if (sessionFlags.logoutPending.exchange(true))
        return;
    // Makes the request guards report the logout at once, before its event is handled. A lost
    // connection or maintenance does not set it.
    if (context.reason == LogoutReason::SESSION_ENDED)
        sessionFlags.logoutRequested.store(true);
    // Set before the event is queued, as the GUI thread may handle that right away.
    setLogoutContext(context);
    queueThreadEvent(RYNLOGOUT_EVENT, 0);
}

void RynClient::requestLogout(LogoutReason reason) {
    LogoutContext context;
    // Maintenance needs its error, which this overload cannot carry, so it falls back to the
    // default context like the remaining reasons.
    if (reason == LogoutReason::SESSION_ENDED || reason == LogoutReason::CONNECTIVITY_LOST)
        context.reason = reason;
    requestLogout(context);
}

void RynClient::handleConnectivityLost() {
    // A teardown breaks connections itself, and that must not be taken for a lost network.
    if (!sessionFlags.stopping.load())
        requestLogout(LogoutReason::CONNECTIVITY_LOST);
}

// The entry for maintenance met by other services; handleError does the same for this client's own
// answers.
void RynClient::handleMaintenance(const KaRestError& error, std::optional<int> retryAfterSeconds) {
    if (sessionFlags.stopping.load())
        return;
    StatusManager::getInstance().reportGlobalUnavailable(error, retryAfterSeconds);
    requestLogout(LogoutContext{LogoutReason::MAINTENANCE, error});
}

void RynClient::onLogoutRequested(wxThreadEvent& /*event*/) {
    if (sessionFlags.loggedIn.load()) {
        logout();
        return;
    }
    // There was no session to end, for instance because it had ended before the event arrived. The
    // flag has to be released all the same, or later requests would be ignored.
    sessionFlags.logoutPending.store(false);
    resetLogoutContext();
}

void RynClient::setLogoutContext(const LogoutContext& context) {
    logoutContexts.setRequested(context);
}

LogoutContext RynClient::consumeLogoutContext() {
    return logoutContexts.consumeLoggedOut();
}

LogoutContext RynClient::getRequestedLogoutContext() const {
    return logoutContexts.requested();
}

void RynClient::resetLogoutContext() {
    setLogoutContext(LogoutContext());
}

// Events and errors -----------------------------------------------------------------------

void RynClient::queueThreadEvent(int type, int payload) {
    if (eventHandler == nullptr)
        return;
    // A task's waiter takes its events once the wait has ended.
    const auto kind = static_cast<wxEventType>(type);
    // The end of a login is not held back: onLoginEnded must join the worker and start a waiting
    // login whatever a task does. The other three wait with the task when it accepts them.
    const bool held = kind == RYNCLIENT_EVENT || kind == RYNERROR_EVENT || kind == RYNLOGOUT_EVENT;
    if (RynTask* task = RynTask::current(); held && task != nullptr && task->hold(type, payload))
        return;
    auto* event = new wxThreadEvent(static_cast<wxEventType>(type));
    event->SetInt(payload);
    // QueueEvent takes ownership of the event and may be called from any thread.
    eventHandler->QueueEvent(event);
}

void RynClient::notify(RynEvent event) {
    // An event suppressed here is lost, not delayed.
    if (sessionFlags.stopping.load())
        return;
    queueThreadEvent(RYNCLIENT_EVENT, static_cast<int>(event));
}

void RynClient::onEvent(wxThreadEvent& event) {
    notifyRynEvent(static_cast<RynEvent>(event.GetInt()));
}

void RynClient::onErrorEvent(wxThreadEvent& event) {
    const auto value = static_cast<RynEvent>(event.GetInt());
    notifyRynEvent(value);
    // Erased after the notification, because the observers read the error through getErrors while
    // it runs.
    errors.erase(value);
}

SlotResult RynClient::notifyRynEvent(RynEvent value) {
    return RynEventObserveable::notifyRynEvent(value);
}

// Puts an error into the form the user sees, then stores it and queues its event. Errors that are
// not a KaRestError are ignored, as are those of a login that has ended.
void RynClient::addError(RynEvent event, const KaError& error) {
    const auto* restError = dynamic_cast<const KaRestError*>(&error);
    if (sessionFlags.stopping.load() || restError == nullptr || RynWorkerLogin::ended())
        return;
    KaRestError copy = *restError;
    // Kept aside because the replacement errors below carry no context; it is put back once the
    // copy is final.
    const std::optional<RestRequestContext> context = copy.getRequestContext();
    // A 404 counts as an unreachable server only when its body holds the plain page text. One with
    // another body keeps its own title and reason.
    if (copy.getStatusCode() == 404 &&
        copy.getResponseBody().find("404 - Not Found") != std::string::npos) {
        copy = KaRestError(404, u"Connection Failed",
                           u"Our server is temporarily unavailable. Please try again later.",
                           u"KACE05");
    } else if (copy.getTitle().empty() && copy.getMessage().empty() &&
               copy.getReasonStr().empty()) {
        copy = KaRestError(-1, u"Unknown Error",
                           u"An unknown error has occurred. If the error persists, please "
                           u"contact our customer service.",
                           u"KACE00");
    }
    if (context && !copy.getRequestContext())
        copy.setRequestContext(*context);
    // Within a session these are either told by the logout they bring or, for a background request
    // without a connection, left unsaid. A login, and an error without a context, still reports
    // them.
    if (context && context->type != RequestContextType::LOGIN &&
        (copy.getReasonStr() == u"KACE01" || KaErrorUtil::isMaintenanceError(copy)))
        return;
    // KAE13 goes out with the text it came with.
    if (errorLocalization && copy.getReasonStr() != u"KAE13")
        KaErrorUtil::i18n(copy, "RYN_");
    errors.add(event, std::move(copy),
               [&] { queueThreadEvent(RYNERROR_EVENT, static_cast<int>(event)); });
}

// Stores the error as given, without the replacing, filtering and translating of addError, so the
// caller's text reaches the user unchanged.
void RynClient::recordLocalError(RynEvent event, const KaRestError& error) {
    // What a worker of an ended login meets is that login's, not the user's present one.
    if (sessionFlags.stopping.load() || RynWorkerLogin::ended())
        return;
    errors.add(event, error, [&] { queueThreadEvent(RYNERROR_EVENT, static_cast<int>(event)); });
}

// Tells whether an error ends the session. A 401 or maintenance does so for a user action and for
// a background request. KACE01 does so for a user action alone: a background poll that finds no
// connection leaves the user logged in. At a login the answer is false, as there is no session to
// end.
bool RynClient::classifyError(const KaRestError& error, RequestContextType type) const {
    const bool userAction = type == RequestContextType::USER_ACTION;
    const bool background = type == RequestContextType::BACKGROUND;
    if (error.getStatusCode() == 401)
        return userAction || background;
    if (error.getReasonStr() == u"KACE01")
        return userAction;
    if (KaErrorUtil::isMaintenanceError(error))
        return userAction || background;
    return false;
}

// Reports a failed request and asks for a logout when the failure ends the session; true means
// that it does. For a background poll answered with 401 while logged in, no error is added,
// SESSION_ENDED is requested and the result is true. An error that classifyError does not count is
// added, and the result is false.
bool RynClient::handleError(RynEvent event, const KaRestError& error,
                            const RestRequestContext& context) {
    if (sessionFlags.stopping.load() || RynWorkerLogin::ended())
        return false;
    // The credentials being replaced were refused: the login goes on with the new ones.
    if (error.getStatusCode() == 401 && sessionFlags.credentialsChanging.load())
        return false;
    KaRestError copy = error;
    // A context the error already carries wins over the argument, and its type decides below.
    if (!copy.getRequestContext())
        copy.setRequestContext(context);
    const RequestContextType type = copy.getRequestContext()->type;
    const bool ends = classifyError(copy, type);
    // The account's credentials refused within the session: the logout asked for below tells
    // the user that the session has ended. The request's own error would tell it once more,
    // whenever the GUI thread takes it before this thread has asked for the logout.
    if (!ends || copy.getStatusCode() != 401 || !sessionFlags.loggedIn.load())
        addError(event, copy);
    if (!ends)
        return false;
    if (copy.getReasonStr() == u"KACE01") {
        requestLogout(LogoutReason::CONNECTIVITY_LOST);
    } else if (KaErrorUtil::isMaintenanceError(copy)) {
        const auto& client = copy.getRequestContext()->client;
        StatusManager::getInstance().reportGlobalUnavailable(
            copy, client ? client->getLastResponse().getRetryAfterSeconds() : std::nullopt);
        requestLogout(LogoutContext{LogoutReason::MAINTENANCE, copy});
    } else {
        // Just the 401 is left here, as classifyError lets no other case through.
        requestLogout(LogoutReason::SESSION_ENDED);
    }
    return true;
}

bool RynClient::handleError(RynEvent event, const KaRestError& error, RequestContextType type) {
    // For failures that have no client to refer to; maintenance is then reported without a retry
    // time.
    return handleError(event, error, RestRequestContext{type, nullptr});
}

std::vector<KaRestError> RynClient::getErrors(RynEvent event) const {
    return errors.get(event);
}

void RynClient::clearErrors(RynEvent event) {
    errors.erase(event);
}

// Threads and requests --------------------------------------------------------------------

void RynClient::registerWorkerThread(std::thread thread,
                                     std::shared_ptr<const std::atomic<bool>> ended) {
    // The calling thread's login is taken over, so a worker started by another worker belongs to
    // the same login.
    registerWorkerThread(RynWorkerLogin::current(), std::move(thread), std::move(ended));
}

void RynClient::registerWorkerThread(std::uint64_t login, std::thread thread,
                                     std::shared_ptr<const std::atomic<bool>> ended) {
    // The flag is copied out so that neither the join nor the handover runs under the lock, which
    // a logout needs in order to close the workers.
    bool closed = false;
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        closed = loginState.workerThreadsClosed;
    }
    if (closed) {
        joinOrDetach(thread);
        return;
    }
    // The login's session joins it at its end, or at once when that login is over.
    ServiceSession::getInstance().adopt(login, std::move(thread), std::move(ended));
}

void RynClient::startWorkerThread(const char* name, std::function<void()> body) {
    startWorkerThread(RynWorkerLogin::current(), name, std::move(body));
}

void RynClient::startWorkerThread(std::uint64_t login, const char* name,
                                  std::function<void()> body) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread = SafeThread::create(name, [ended, login, body = std::move(body)] {
        // A destructor sets the flag, so a body left by an early return or an exception marks its
        // end too.
        struct MarkEnded {
            std::atomic<bool>& flag;
            ~MarkEnded() { flag.store(true); }
        } mark{*ended};
        // Comes before the body, so that errors and clients of this thread count for the login it
        // was started for and not for a later one.
        RynWorkerLogin::set(login);
        body();
    });
    registerWorkerThread(login, std::move(thread), std::move(ended));
}

std::size_t RynClient::keptWorkerCountForTests() const {
    return ServiceSession::getInstance().workerCount();
}

// Closes the workers to newcomers, then ends those there are. The latest representable time means
// waiting without a bound; with an earlier one the login's thread is waited for no longer than
// that. The workers stay closed until reopenWorkerThreads.
void RynClient::joinWorkerThreads(std::chrono::steady_clock::time_point until) {
    std::vector<std::thread> taken;
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        loginState.workerThreadsClosed = true;
        if (loginState.loginThread.joinable())
            taken.push_back(std::move(loginState.loginThread));
    }
    ServiceSession::getInstance().joinWorkers(until);
    if (until == std::chrono::steady_clock::time_point::max()) {
        for (std::thread& thread : taken)
            joinOrDetach(thread);
        return;
    }
    joinWithin(std::move(taken), until, "online-service login");
}

// Without this, startLogin keeps returning false and startTask null after a logout or a join.
void RynClient::reopenWorkerThreads() {
    std::lock_guard lock(loginState.workerThreadsMutex);
    loginState.workerThreadsClosed = false;
}

void RynClient::registerActiveClient(const std::shared_ptr<KaRestClient>& client) {
    if (!client)
        return;
    // A task is current only between the two enter calls of startTask, so it learns of just the
    // clients its own body makes.
    if (RynTask* task = RynTask::current())
        task->watch(client);
    // The check runs while the list is still locked. Either a stop of all finds the client in the
    // list, or it came first, and then the flag set before it is seen here. With the check outside
    // the lock, a stop in between could miss the client.
    activeClients.add(client, [&] {
        // The end of the login it serves stops it, wherever that end comes from.
        ServiceSession::getInstance().watch(RynWorkerLogin::current(), client);
        // A client made while the login is being torn down or cancelled must not outlive the
        // stop.
        if (sessionFlags.stopping.load() || loginState.loginCancelled.load())
            client->requestStop();
    });
}

void RynClient::stopAllInFlight() {
    activeClients.stopAll();
}

// Runs an account operation on a worker and returns its task, or null when the workers are closed.
// A standard exception from the body is logged and the task still ends, so whoever waits for it is
// released.
std::shared_ptr<RynTask> RynClient::startTask(const char* name, std::function<void(RynTask&)> body,
                                              std::function<void()> onEnd, bool holdEvents) {
    {
        std::lock_guard lock(loginState.workerThreadsMutex);
        if (loginState.workerThreadsClosed)
            return nullptr;
    }
    auto task = std::make_shared<RynTask>([this](const std::vector<std::pair<int, int>>& events,
                                                 bool drop) { releaseTaskEvents(events, drop); },
                                          holdEvents, std::move(onEnd));
    // The captured pointer, and later the copy in the queued call, keep the task alive until
    // finish has run, even when the caller drops its own.
    startWorkerThread(name, [this, task, body = std::move(body)] {
        RynTask::enter(task.get());
        try {
            body(*task);
        } catch (const std::exception& e) {
            logRynClientLine(std::string("an account operation failed: ") + e.what());
        }
        // From here on the thread belongs to no task, so events it queues go out directly.
        RynTask::enter(nullptr);
        task->markEnded();
        // The worker's last act: its join at a logout is at most its return. The handler drops
        // the call when this client goes first.
        eventHandler->CallAfter([task] { task->finish(); });
    });
    return task;
}

// Sends out the events a task held, in their order. With drop set and an error, a notification and
// a logout held, just the logout is queued, the stored error is erased and the notification
// disappears.
void RynClient::releaseTaskEvents(const std::vector<std::pair<int, int>>& events, bool drop) {
    for (const auto& [type, payload] : events) {
        // A logout the task asked for is carried out whatever became of the task: until then
        // no other request counts.
        if (!drop || static_cast<wxEventType>(type) == RYNLOGOUT_EVENT) {
            queueThreadEvent(type, payload);
        } else if (static_cast<wxEventType>(type) == RYNERROR_EVENT) {
            // The event whose handler would have erased this error is not coming, so it is erased
            // here; otherwise it would turn up with a later error of the same kind.
            errors.erase(static_cast<RynEvent>(payload));
        }
    }
}

RequestGuard RynClient::makeRequestGuard() const {
    // The flag is read at each call and not once. The guard captures this client and must not
    // outlive it.
    return RequestGuard([this] { return sessionFlags.logoutRequested.load(); });
}

void RynClient::onPreferenceEvent(wxString /*key*/, PreferenceEventType /*type*/) {
    // The language is the one preference registered for, so the key needs no look.
    servers.setLocale(serviceLocale());
}

std::string RynClient::getLocale() const {
    return servers.locale();
}

UserDto RynClient::getUser() const {
    return account.user();
}

void RynClient::setClientCredentials(const Credentials& credentials) {
    credentialsProvider->setClientCredentials(credentials);
}

// Service messages ------------------------------------------------------------------------

std::vector<RynMessage>
RynClient::fetchPendingMessages(const std::shared_ptr<KaRestClient>& client) {
    // An error answer or unreadable content gives an empty list, so that the messages cannot make
    // a login fail.
    std::vector<RynMessage> found;
    if (!client)
        return found;
    // Restored on every return below, so the caller can go on from where it stood.
    const KaRestClient::HalNavigationPoint position = client->getHalNavigationPoint();
    try {
        HalPath path = hal::path::myuser();
        path.push_back(hal::rel::messages);
        if (!client->resourceGet(path)) {
            client->restoreHalNavigationPoint(position);
            return found;
        }
    } catch (const Poco::Net::HTTPException&) {
        handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                    RestRequestContext{RequestContextType::BACKGROUND, client});
        client->restoreHalNavigationPoint(position);
        return found;
    }
    const std::string& body = client->getResponseString();
    json_t* parsed = json_loadb(body.data(), body.size(), 0, nullptr);
    if (parsed == nullptr) {
        logRynClientLine("No valid JSON");
        client->restoreHalNavigationPoint(position);
        return found;
    }
    // Borrowed from parsed, which therefore is released only after the loop. For a null list
    // jansson reports size 0, and the loop does not run.
    const json_t* list = dto::arrayMember(dto::objectMember(parsed, "_embedded"), "messages");
    std::size_t index = 0;
    const json_t* element = nullptr;
    json_array_foreach(list, index, element) {
        if (!json_is_object(element))
            continue;
        RynMessage message;
        message.setTitle(dto::readString(element, "title"));
        message.setMessage(dto::readString(element, "message"));
        const std::string date = dto::readString(element, "date");
        message.setIsoDateTime(date);
        // Without a date there is nothing to format, and the display date stays empty.
        if (!date.empty())
            message.setDate(DateUtils::formatDate(date, LanguageTables::getActiveLanguage()));
        message.setSelf(dto::readString(
            dto::objectMember(dto::objectMember(element, "_links"), "self"), "href"));
        found.push_back(std::move(message));
    }
    json_decref(parsed);
    client->restoreHalNavigationPoint(position);
    return found;
}

std::vector<RynMessage> RynClient::fetchPendingMessages() {
    // A null client passes through as an empty list; doLogin has dealt with the failure by then.
    return fetchPendingMessages(doLogin(true, RequestContextType::BACKGROUND));
}

void RynClient::markAsRead(const std::vector<RynMessage>& messages) {
    if (!sessionFlags.loggedIn.load())
        return;
    const std::shared_ptr<KaRestClient> client = createClient();
    if (!client)
        return;
    // One body, {"read": true}, serves all the messages.
    json_t* read = json_object();
    json_object_set_new(read, "read", json_true());
    const std::string body = dto::text(read);
    for (const RynMessage& message : messages) {
        // A message without its resource cannot be marked; the others still are.
        if (message.getSelf().empty())
            continue;
        try {
            client->openUrl("PUT", body, message.getSelf(), "application/json", "application/json");
        } catch (const Poco::Net::HTTPException&) {
            handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                        RestRequestContext{RequestContextType::USER_ACTION, client});
            // The first refusal ends the loop, so one cause does not raise an error for each
            // message. Messages before it stay marked.
            return;
        }
    }
}

std::vector<RynMessage> RynClient::getPendingMessages() const {
    return account.messages();
}

void RynClient::clearPendingMessages() {
    account.clearMessages();
}

// Terms and language models ---------------------------------------------------------------

void RynClient::setAGBState(const std::string& text) {
    // A text other than these three, an empty one included, leaves the state as it was.
    if (text == "missing")
        account.setAgbStatus(AgbStatus::MISSING);
    else if (text == "valid")
        account.setAgbStatus(AgbStatus::VALID);
    else if (text == "outdated")
        account.setAgbStatus(AgbStatus::OUTDATED);
}

KaClientResult<std::string, AGBGetValidOutcome>
RynClient::getValidAGB(const std::shared_ptr<KaRestClient>& client) {
    return agbClient.getValidAGB(client);
}

KaClientResult<NoValue, AGBConfirmOutcome>
RynClient::confirmAGB(const std::shared_ptr<KaRestClient>& client) {
    auto result = agbClient.confirmAGB(client);
    // Brings the stored state up to date without reading the user again.
    if (result.outcome == AGBConfirmOutcome::OK)
        setAGBState("valid");
    return result;
}

// Gets the text of the terms even for a user refused because of them. The usual check comes first.
// When that fails, a fresh client reads the root again, and a 403 with KAE02 or KAE15 shows that
// the terms are the obstacle; the text is then read with that same client.
std::string RynClient::getActualValidAGB() {
    const auto validTerms = [this](const std::shared_ptr<KaRestClient>& client) {
        try {
            client->resourceGet(HalRel("validAgb"));
            return client->getStringValue("html");
        } catch (const Poco::Net::HTTPException&) {
            handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                        RestRequestContext{RequestContextType::USER_ACTION, client});
            return std::string();
        }
    };
    if (const auto client = doLogin(false, RequestContextType::USER_ACTION))
        return validTerms(client);
    // Terms known to be valid cannot be the reason for the refusal, so the second attempt is
    // spared. doLogin has just updated this state if it met one of the two reasons.
    if (account.agbStatus() == AgbStatus::VALID)
        return std::string();
    const auto client = createClient();
    if (!client)
        return std::string();
    try {
        client->resourceGet(HalPath{hal::rel::root});
        return std::string();
    } catch (const Poco::Net::HTTPException&) {
        const std::string reason = answerReason(*client);
        if (client->getResponseStatusCode() == 403 && (reason == "KAE02" || reason == "KAE15"))
            return validTerms(client);
        return std::string();
    }
}

void RynClient::updateAGB() {
    const auto client = doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return;
    try {
        client->resourcePut(hal::rel::agb);
        // Taken from the answer to the PUT, before the event sends observers to look at it.
        setAGBState(client->getStringValue("agbStatus"));
        notify(RynEvent::AGB_UPDATED);
    } catch (const Poco::Net::HTTPException&) {
        handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                    RestRequestContext{RequestContextType::USER_ACTION, client});
    }
}

bool RynClient::shouldRefreshLanguageModels() const {
    if (!sessionFlags.loggedIn.load() || sessionFlags.logoutRequested.load() ||
        sessionFlags.stopping.load())
        return false;
    return account.modelsDue(nowMicroseconds(), kLanguageModelsRefreshPeriod);
}

// Starts a read on a worker, unless there is no session, it is ending, or a read of that kind
// already runs. The body has to end its read itself, as doRefreshLanguageModels does through
// ReadEnd; otherwise that kind could not start again.
void RynClient::startRefreshWorker(RynAccountState::Read read, const char* name,
                                   void (RynClient::*body)()) {
    if (!sessionFlags.loggedIn.load() || sessionFlags.logoutRequested.load() ||
        sessionFlags.stopping.load())
        return;
    if (!account.startRead(read))
        return;
    try {
        startWorkerThread(name, [this, body] { (this->*body)(); });
    } catch (...) {
        // No worker exists to end the read, and the mark would block later ones.
        account.endRead(read);
        throw;
    }
}

void RynClient::refreshLanguageModelsAsync() {
    startRefreshWorker(RynAccountState::Read::MODELS, "RynClient::refreshLanguageModelsAsync",
                       &RynClient::doRefreshLanguageModels);
}

void RynClient::doRefreshLanguageModels() {
    // Comes before the first return, so that the read ends also when no client can be made.
    const RynAccountState::ReadEnd end{account, RynAccountState::Read::MODELS};
    const auto client = createClient();
    if (!client || sessionFlags.stopping.load() || !sessionFlags.loggedIn.load())
        return;
    auto result = languageModelsClient.getLanguageModels(client);
    // Noted for a failed read too: an older list then waits a full period for the next attempt. An
    // empty list stays due whatever the time says.
    account.setLastModelsRead(nowMicroseconds());
    // The session may have ended during the request, and the answer must not refill an account
    // that logout has cleared.
    if (sessionFlags.stopping.load() || !sessionFlags.loggedIn.load())
        return;
    if (result.outcome == LanguageModelsGetOutcome::OK && result.value) {
        setLanguageModels(std::move(*result.value));
        notify(RynEvent::LANGUAGE_MODELS_CHANGED);
    } else if (result.error) {
        handleError(RynEvent::KAREC_ERROR, *result.error,
                    RestRequestContext{RequestContextType::BACKGROUND, client});
    }
}

void RynClient::setLanguageModels(std::vector<RynModel> models) {
    account.setModels(std::move(models));
}

std::vector<RynModel> RynClient::getLanguageModels() const {
    return account.models();
}

void RynClient::setLastLanguageModelsRefreshForTests(std::int64_t microseconds) {
    account.setLastModelsRead(microseconds);
}

// Update timer ----------------------------------------------------------------------------

void RynClient::onUpdateTimer() {
    // One tick polls the jobs, then renews the quota and the models where they are due.
    if (!sessionFlags.loggedIn.load())
        return;
    bool unfinished = false;
    bool listed = false;
    {
        // A copy: the tick holds the list's lock no longer than the copy takes.
        const auto jobs = jobList.getJobs();
        // A creation the user cancelled is polled for too: the service may have made its job.
        listed = !jobs.empty() || jobList.hasStoppedCreations();
        // Jobs with a transcript provided or delivered and failed ones count as finished. A list
        // holding just these is still polled, but does not speed up the quota reads.
        unfinished = std::any_of(jobs.begin(), jobs.end(), [](const auto& job) {
            const RynJob::State state = job->getState();
            return state != RynJob::State::TRANSCRIPT_PROVIDED &&
                   state != RynJob::State::TRANSCRIPT_DELIVERED && state != RynJob::State::ERROR;
        });
    }
    if (listed)
        polling.startBackgroundPoll();
    // While a job is not finished the quota follows every tick, otherwise every 5 minutes.
    const std::int64_t now = nowMicroseconds();
    // With all jobs finished and the last read at 10:00, a tick at 10:04 passes and the first one
    // from 10:05 on reads. One unfinished job makes both read.
    if (unfinished || now - account.lastQuotaRead() >= kQuotaRefreshPeriodMicroseconds) {
        // Noted as the read starts, so that ticks during a slow answer do not count it as due
        // again.
        account.setLastQuotaRead(now);
        refreshQuotaAsync();
    }
    if (shouldRefreshLanguageModels())
        refreshLanguageModelsAsync();
}

void RynClient::startUpdateTimer() {
    // A login finishing on its worker while a logout or the program's end stops the service.
    updateTimer.start([this] { return sessionFlags.stopping.load(); });
}

void RynClient::stopUpdateTimer() {
    updateTimer.stop();
}
