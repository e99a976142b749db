/*
 * Keeps one status and one optional re-check time per service, and turns reports and check results
 * alike into stored, announced statuses. Each of them passes through `applyStatus`, which writes
 * the slot, plans the next check after a failure, notifies the subscribers and starts the timer
 * thread when a check is planned. That thread looks for due checks at every tick and hands them to
 * the workers, whose `runCheck` ends in `applyStatus` again. `stateMutex` guards the shared state
 * and is released before subscribers are called; `shutdown` ends the cycle for good.
 */
#include "services/status/StatusManager.h"

#include "services/KaRestClient.h"
#include "services/status/StatusClient.h"
#include "utils/SafeThread.h"

#include <wx/log.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lets `shutdownIfCreated` find out whether a monitor exists without calling `getInstance`, which
// would create one.
std::atomic<bool> statusManagerCreated{false};

constexpr int DEFAULT_RETRY_SECONDS = 60;
constexpr std::chrono::milliseconds TIMER_PERIOD{1000};

/// The slot of a service; values outside the enumeration read the global slot.
std::size_t slotOf(ServiceId serviceId) {
    // GLOBAL, AI_QUERY and AI_DIALOG take slots 0, 1 and 2; a value such as 7 or -1 gives slot 0,
    // so the index always fits the arrays.
    const int value = static_cast<int>(serviceId);
    return value >= 0 && value <= 2 ? static_cast<std::size_t>(value) : 0;
}

const char* workerName(ServiceId serviceId) {
    switch (serviceId) {
    case ServiceId::AI_QUERY:
        return "StatusManager::checkAIQuery";
    case ServiceId::AI_DIALOG:
        return "StatusManager::checkAIDialog";
    default:
        return "StatusManager::checkGlobal";
    }
}

// Changes just the two flags; an error or a delay already stored in the status stays.
void setUnconfirmed(ServiceStatus& status) {
    status.available = false;
    status.checkRequired = true;
}

} // namespace

StatusManager& StatusManager::getInstance() {
    static StatusManager instance;
    statusManagerCreated = true;
    return instance;
}

void StatusManager::shutdownIfCreated(std::chrono::steady_clock::time_point until) {
    if (statusManagerCreated)
        getInstance().shutdown(until);
}

StatusManager::StatusManager()
    : RegistryActionObserveable<KaServiceStatusEvent, ServiceStatusEventData>(1),
      statuses{
          ServiceStatus::checkRequiredStatus(ServiceId::GLOBAL, std::nullopt, std::nullopt),
          ServiceStatus::checkRequiredStatus(ServiceId::AI_QUERY, std::nullopt, std::nullopt),
          ServiceStatus::checkRequiredStatus(ServiceId::AI_DIALOG, std::nullopt, std::nullopt)} {}

StatusManager::~StatusManager() {
    shutdown();
}

void StatusManager::setRawClientProvider(RawClientProvider provider) {
    std::lock_guard lock(stateMutex);
    rawClientProvider = std::move(provider);
}

// A repeated call, such as the destructor's after an explicit shutdown, finds no joinable timer
// left and skips that join.
void StatusManager::shutdown(std::chrono::steady_clock::time_point until) {
    std::thread timer;
    std::vector<std::shared_ptr<KaRestClient>> running;
    {
        std::lock_guard lock(stateMutex);
        shuttingDown = true;
        // The thread is moved out so that it can be joined without `stateMutex`, which a tick
        // needs in order to finish.
        timer = std::move(timerThread);
        // No check registers a client from now on.
        running = activeClients;
    }
    {
        // Setting the flag under `timerMutex` keeps the loop from missing the wake-up between
        // testing `timerStop` and going to sleep.
        std::lock_guard lock(timerMutex);
        timerStop = true;
    }
    timerWake.notify_all();
    // A check waiting for its answer ends at once instead of holding up the join.
    for (const auto& client : running)
        client->requestStop();
    if (timer.joinable()) {
        // The largest time point means no limit, hence the plain join.
        if (until == std::chrono::steady_clock::time_point::max())
            timer.join();
        else {
            std::vector<std::thread> timers;
            timers.push_back(std::move(timer));
            joinWithin(std::move(timers), until, "the service-status timer");
        }
    }
    {
        std::lock_guard lock(stateMutex);
        timerRunning = false;
    }
    // The workers are joined after the timer because its ticks are what starts scheduled checks.
    workers.stopAndJoinAll(until);
}

bool StatusManager::globalAvailableLocked() const {
    const ServiceStatus& global = statuses[0];
    return global.available && !global.checkRequired;
}

bool StatusManager::isAvailable(ServiceId serviceId) const {
    std::lock_guard lock(stateMutex);
    const ServiceStatus& status = statuses[slotOf(serviceId)];
    return statuses[0].available && status.available && !status.checkRequired;
}

bool StatusManager::isGlobalAvailable() const {
    std::lock_guard lock(stateMutex);
    return globalAvailableLocked();
}

ServiceStatus StatusManager::getStatus(ServiceId serviceId) const {
    std::lock_guard lock(stateMutex);
    return statuses[slotOf(serviceId)];
}

// Passes `fromCheck` as false, so a report that the global service is up does not start the checks
// of the AI services; only a check's result does.
void StatusManager::reportAvailable(ServiceId serviceId) {
    applyStatus(ServiceStatus::availableStatus(serviceId), false);
}

void StatusManager::reportUnavailable(ServiceId serviceId, const KaRestError& error,
                                      std::optional<int> retryAfterSeconds) {
    applyStatus({serviceId, false, false, error, retryAfterSeconds}, false);
}

void StatusManager::checkSubsystemsAsync() {
    checkAIQueryAsync();
    checkAIDialogAsync();
}

bool StatusManager::hasScheduledChecks() const {
    std::lock_guard lock(stateMutex);
    return std::any_of(scheduledChecks.begin(), scheduledChecks.end(),
                       [](const auto& when) { return when.has_value(); });
}

void StatusManager::scheduleCheck(ServiceId serviceId, std::optional<int> retryAfterSeconds) {
    // A delay of 120 plans the check two minutes from now, no delay plans it in 60 seconds. A
    // newer plan replaces the older one.
    scheduledChecks[slotOf(serviceId)] =
        Clock::now() + std::chrono::seconds(retryAfterSeconds.value_or(DEFAULT_RETRY_SECONDS));
}

void StatusManager::clearScheduledCheck(ServiceId serviceId) {
    scheduledChecks[slotOf(serviceId)].reset();
}

bool StatusManager::isCheckDue(ServiceId serviceId, Clock::time_point now) const {
    const auto& when = scheduledChecks[slotOf(serviceId)];
    // A service without a planned check is never due.
    return when && now >= *when;
}

// The order matters: state changes under the lock, then the announcement, then the follow-up
// checks, then the timer. `fromCheck` tells a check's result from a report.
void StatusManager::applyStatus(const ServiceStatus& status, bool fromCheck) {
    if (shuttingDown)
        return;
    ServiceStatus copy = status;
    // Subscribers get the id of the slot that was written: a status with the id 7 is stored and
    // announced as GLOBAL.
    copy.serviceId = static_cast<ServiceId>(slotOf(status.serviceId));
    bool globalCameBack = false;
    {
        std::lock_guard lock(stateMutex);
        // Tested again under the lock, because `shutdown` may have set the flag since the first
        // test.
        if (shuttingDown)
            return;
        // Must be read before the slot is overwritten, or the return of the global service could
        // not be noticed.
        const bool globalWasAvailable = globalAvailableLocked();
        statuses[slotOf(copy.serviceId)] = copy;
        // Each new status drops the old plan, so an available service is not checked again until
        // it fails.
        clearScheduledCheck(copy.serviceId);
        if (!copy.available) {
            scheduleCheck(copy.serviceId, copy.retryAfterSeconds);
            if (copy.serviceId == ServiceId::GLOBAL) {
                // Without the global service the AI services are unknown; not announced.
                setUnconfirmed(statuses[1]);
                setUnconfirmed(statuses[2]);
            }
        }
        // Also true for the first successful global check after construction, since the global
        // status starts unconfirmed; that is how the AI services get their first check.
        globalCameBack = fromCheck && copy.serviceId == ServiceId::GLOBAL && !globalWasAvailable &&
                         globalAvailableLocked();
    }
    // Called without `stateMutex`: a subscriber that asks for a status locks it again, and a
    // std::mutex can't be locked twice by one thread.
    notifyChanged(copy);
    if (globalCameBack) {
        {
            // Reports may have marked an AI service available while the global one was down, so
            // both are reset before they are announced.
            std::lock_guard lock(stateMutex);
            setUnconfirmed(statuses[1]);
            setUnconfirmed(statuses[2]);
        }
        notifyChanged(getAIQueryStatus());
        notifyChanged(getAIDialogStatus());
        checkSubsystemsAsync();
    }
    startTimerIfNeeded();
}

void StatusManager::notifyChanged(const ServiceStatus& status) {
    ServiceStatusEventData data;
    data.status = status;
    notify(KaServiceStatusEvent::STATUS_CHANGED, data);
}

void StatusManager::startTimerIfNeeded() {
    std::lock_guard lock(stateMutex);
    if (shuttingDown)
        return;
    // Repeats the test of `hasScheduledChecks` in place, because that method takes `stateMutex`
    // itself.
    const bool scheduled = std::any_of(scheduledChecks.begin(), scheduledChecks.end(),
                                       [](const auto& when) { return when.has_value(); });
    if (!scheduled || timerRunning)
        return;
    // Set under the same lock as the test above, so two threads applying a status at once start
    // one timer. It keeps ticking until `shutdown`, even when no check is planned.
    timerRunning = true;
    timerThread = SafeThread::create("StatusManager::timer", &StatusManager::timerLoop, this);
}

void StatusManager::timerLoop() {
    std::unique_lock lock(timerMutex);
    while (!timerStop) {
        // The tick runs unlocked so that `shutdown` can set `timerStop` meanwhile.
        lock.unlock();
        try {
            onTimer();
        } catch (const std::exception& e) {
            wxLogWarning("Status check timer: %s", e.what());
        }
        lock.lock();
        // The predicate ends the wait at once when stopped, also if the stop came during the tick.
        timerWake.wait_for(lock, TIMER_PERIOD, [this] { return timerStop; });
    }
}

void StatusManager::onTimer() {
    const Clock::time_point now = Clock::now();
    bool globalDue = false;
    bool queryDue = false;
    bool dialogDue = false;
    bool globalUp = false;
    {
        std::lock_guard lock(stateMutex);
        globalDue = isCheckDue(ServiceId::GLOBAL, now);
        globalUp = globalAvailableLocked();
        // Plans of the AI services are kept while the global service is down, and looked at again
        // once it is up.
        if (globalUp) {
            queryDue = isCheckDue(ServiceId::AI_QUERY, now);
            dialogDue = isCheckDue(ServiceId::AI_DIALOG, now);
        }
    }
    // While the global service is down only it is checked.
    if (globalDue)
        checkGlobalAsync();
    // A plan stays due until a status is applied, so later ticks ask again during a long check;
    // `checkAsync` ignores them.
    if (queryDue)
        checkAIQueryAsync();
    if (dialogDue)
        checkAIDialogAsync();
}

void StatusManager::checkAsync(ServiceId serviceId) {
    if (shuttingDown)
        return;
    // The value becomes the worker's index, so it is rejected here instead of falling back to the
    // global slot.
    const int value = static_cast<int>(serviceId);
    if (value < 0 || value > 2)
        throw std::out_of_range("StatusManager::checkAsync: no service " + std::to_string(value));
    workers.start(static_cast<std::size_t>(value), workerName(serviceId),
                  [this, serviceId] { runCheck(serviceId); });
}

void StatusManager::runCheck(ServiceId serviceId) {
    try {
        RawClientProvider provider;
        {
            std::lock_guard lock(stateMutex);
            // Copied so that the provider runs without the lock; a newly installed one serves the
            // next check.
            provider = rawClientProvider;
        }
        std::shared_ptr<KaRestClient> client = provider ? provider() : nullptr;
        ServiceStatus status;
        if (!client) {
            status = ServiceStatus::checkRequiredStatus(
                serviceId, KaRestError(KaErrorReason::KACE01), DEFAULT_RETRY_SECONDS);
        } else {
            {
                std::lock_guard lock(stateMutex);
                // Test and registration share one lock with `shutdown`: a client is either in the
                // list that gets stopped, or its check ends here.
                if (shuttingDown)
                    return;
                activeClients.push_back(client);
            }
            // Removes the client on every way out of this block, including an exception, and
            // before the result is applied.
            struct Unregister {
                StatusManager& owner;
                const std::shared_ptr<KaRestClient>& client;
                ~Unregister() {
                    std::lock_guard lock(owner.stateMutex);
                    auto& list = owner.activeClients;
                    list.erase(std::remove(list.begin(), list.end(), client), list.end());
                }
            } unregister{*this, client};
            StatusClient checker(client);
            switch (serviceId) {
            case ServiceId::AI_QUERY:
                status = checker.checkAIQuery();
                break;
            case ServiceId::AI_DIALOG:
                status = checker.checkAIDialog();
                break;
            default:
                status = checker.checkGlobal();
            }
        }
        applyStatus(status, true);
    } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the program. No status is applied
        // here, so the earlier status and plan stay.
        wxLogWarning("Background status check failed unexpectedly: %s", e.what());
    } catch (...) {
        wxLogWarning("Background status check failed unexpectedly");
    }
}
