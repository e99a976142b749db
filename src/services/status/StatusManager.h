#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/status/JoinedWorkers.h"
#include "services/status/ServiceStatus.h"
#include "utils/EnumNames.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class KaRestClient;

/// Keeps the availability of the service as a whole (GLOBAL) and of its two AI services. Other
/// parts report what their requests learn; the monitor schedules re-checks (after the service's
/// Retry-After, else 60 s), runs them on one worker per service and announces every applied
/// status with STATUS_CHANGED, synchronously on the thread that applied it (a check worker, the
/// timer thread or the reporting thread): subscribers move to the GUI thread themselves.
///
/// While the global service is down the AI services are unconfirmed and not checked; when a
/// check finds it back they are announced unconfirmed and checked at once. Any thread may call
/// every operation; `shutdown` is final.
class StatusManager
    : public RegistryActionObserveable<KaServiceStatusEvent, ServiceStatusEventData> {
public:
    /// Gives an untested REST client for the stored user credentials, or none (then a check
    /// counts as one without a client). Called on the check workers.
    using RawClientProvider = std::function<std::shared_ptr<KaRestClient>()>;

    /// The process-wide monitor, created on first use.
    static StatusManager& getInstance();
    /// `shutdown` of the process-wide monitor, only when it was ever asked for.
    static void shutdownIfCreated(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

    /// A monitor of its own (the process uses `getInstance`); all three services unconfirmed.
    StatusManager();
    ~StatusManager();
    StatusManager(const StatusManager&) = delete;
    StatusManager& operator=(const StatusManager&) = delete;

    /// Installed by the service client; until then every check runs without a client.
    void setRawClientProvider(RawClientProvider provider);

    /// Stops the timer, stops the clients of running checks and joins their workers, until
    /// `until` at the latest (a check still running then is abandoned with a log line); later
    /// reports, checks and results are ignored. Not from a status slot.
    void shutdown(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

    /// The global service and the service are available and confirmed.
    bool isAvailable(ServiceId serviceId) const;
    bool isAIQueryAvailable() const { return isAvailable(ServiceId::AI_QUERY); }
    bool isAIDialogAvailable() const { return isAvailable(ServiceId::AI_DIALOG); }
    bool isGlobalAvailable() const;

    /// A copy of the service's status; a value outside the enumeration reads the global one.
    ServiceStatus getStatus(ServiceId serviceId) const;
    ServiceStatus getGlobalStatus() const { return getStatus(ServiceId::GLOBAL); }
    ServiceStatus getAIQueryStatus() const { return getStatus(ServiceId::AI_QUERY); }
    ServiceStatus getAIDialogStatus() const { return getStatus(ServiceId::AI_DIALOG); }

    void reportAvailable(ServiceId serviceId);
    void reportGlobalAvailable() { reportAvailable(ServiceId::GLOBAL); }
    void reportAIQueryAvailable() { reportAvailable(ServiceId::AI_QUERY); }
    void reportAIDialogAvailable() { reportAvailable(ServiceId::AI_DIALOG); }
    /// Unavailable and known, with the error; re-checked after the delay (else 60 s).
    void reportUnavailable(ServiceId serviceId, const KaRestError& error,
                           std::optional<int> retryAfterSeconds);
    void reportGlobalUnavailable(const KaRestError& error, std::optional<int> retryAfterSeconds) {
        reportUnavailable(ServiceId::GLOBAL, error, retryAfterSeconds);
    }
    void reportAIQueryUnavailable(const KaRestError& error, std::optional<int> retryAfterSeconds) {
        reportUnavailable(ServiceId::AI_QUERY, error, retryAfterSeconds);
    }
    void reportAIDialogUnavailable(const KaRestError& error, std::optional<int> retryAfterSeconds) {
        reportUnavailable(ServiceId::AI_DIALOG, error, retryAfterSeconds);
    }

    /// Starts a background check of the service; nothing while its check runs. Throws
    /// std::out_of_range for a value outside the enumeration.
    void checkAsync(ServiceId serviceId);
    void checkGlobalAsync() { checkAsync(ServiceId::GLOBAL); }
    void checkAIQueryAsync() { checkAsync(ServiceId::AI_QUERY); }
    void checkAIDialogAsync() { checkAsync(ServiceId::AI_DIALOG); }
    void checkSubsystemsAsync();

    bool hasScheduledChecks() const;

private:
    using Clock = std::chrono::steady_clock;

    void applyStatus(const ServiceStatus& status, bool fromCheck);
    void notifyChanged(const ServiceStatus& status);
    // The four below expect `stateMutex` held.
    void scheduleCheck(ServiceId serviceId, std::optional<int> retryAfterSeconds);
    void clearScheduledCheck(ServiceId serviceId);
    bool isCheckDue(ServiceId serviceId, Clock::time_point now) const;
    bool globalAvailableLocked() const;
    void startTimerIfNeeded();
    void onTimer();
    void timerLoop();
    void runCheck(ServiceId serviceId);

    // Everything below up to the timer's wake-up is under `stateMutex`. `shuttingDown` is
    // also read without it, for the early returns of the reports and checks made meanwhile.
    mutable std::mutex stateMutex;
    std::array<ServiceStatus, 3> statuses;
    std::array<std::optional<Clock::time_point>, 3> scheduledChecks;
    bool timerRunning = false;
    std::atomic<bool> shuttingDown{false};
    RawClientProvider rawClientProvider;
    // The clients of the checks under way, stopped by `shutdown`.
    std::vector<std::shared_ptr<KaRestClient>> activeClients;
    std::thread timerThread;

    // The periodic timer's wake-up: a thread ticking every second until stopped.
    std::mutex timerMutex;
    std::condition_variable timerWake;
    bool timerStop = false;

    JoinedWorkers workers;
};
