/*
 * Runs a callback periodically on a Poco timer, which a successful start creates and stop
 * discards.
 */
#include "services/ryn/RynUpdateTimer.h"

#include <Poco/Timer.h>

#include <utility>

RynUpdateTimer::RynUpdateTimer(std::function<void()> body) : tick(std::move(body)) {}

RynUpdateTimer::~RynUpdateTimer() = default;

void RynUpdateTimer::onTimer(Poco::Timer& /*timer*/) {
    tick();
}

void RynUpdateTimer::start(const std::function<bool()>& refused) {
    std::lock_guard lock(mutex);
    if (running || refused())
        return;
    const long period = periodMs.load();
    // The first tick comes one full period after the start, not at once.
    timer = std::make_unique<Poco::Timer>(period, period);
    timer->start(Poco::TimerCallback<RynUpdateTimer>(*this, &RynUpdateTimer::onTimer));
    running = true;
}

void RynUpdateTimer::stop() {
    std::unique_ptr<Poco::Timer> stopped;
    {
        std::lock_guard lock(mutex);
        // Moved out under the lock, so a tick needing this mutex cannot deadlock the wait below.
        stopped = std::move(timer);
        running = false;
    }
    if (stopped)
        stopped->stop();
}
