#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace Poco {
class Timer;
}

/// The service client's periodic tick, on a timer thread of its own. Any thread.
class RynUpdateTimer {
public:
    /// `tick` runs on the timer thread at every period.
    explicit RynUpdateTimer(std::function<void()> tick);
    ~RynUpdateTimer();
    RynUpdateTimer(const RynUpdateTimer&) = delete;
    RynUpdateTimer& operator=(const RynUpdateTimer&) = delete;

    /// The period of timers started afterwards (30 s unless set).
    void setPeriod(std::chrono::milliseconds period) { periodMs.store(period.count()); }
    /// Starts the timer unless it runs or `refused` says no (asked under the timer's lock).
    void start(const std::function<bool()>& refused);
    /// Stops the timer and waits for a running tick, outside the lock.
    void stop();

private:
    void onTimer(Poco::Timer& timer);

    std::function<void()> tick;
    std::atomic<long> periodMs{30000};
    std::unique_ptr<Poco::Timer> timer;
    std::mutex mutex;
    bool running = false;
};
