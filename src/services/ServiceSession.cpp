#include "services/ServiceSession.h"

#include <vector>

ServiceSession& ServiceSession::getInstance() {
    // Never destroyed: workers may report after static destruction began.
    static ServiceSession* session = new ServiceSession;
    return *session;
}

void ServiceSession::end() {
    std::vector<Listener> called;
    std::map<std::uint64_t, Listener> stopped;
    {
        std::lock_guard lock(mutex);
        ++ended;
        stopped.swap(stops);
        ++stopsRunning;
        for (const auto& [id, listener] : listeners)
            called.push_back(listener);
    }
    // Everything of the login stops at once, before any listener tidies up after it.
    for (const auto& [id, stop] : stopped)
        stop();
    stopped.clear();
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex);
        --stopsRunning;
        ++listening[self];
    }
    stopsRan.notify_all();
    for (const Listener& listener : called)
        listener();
    {
        std::lock_guard lock(mutex);
        if (--listening[self] == 0)
            listening.erase(self);
    }
    stopsRan.notify_all();
}

std::uint64_t ServiceSession::enlist(std::uint64_t generation, std::function<void()> stop) {
    {
        std::lock_guard lock(mutex);
        if (generation == ended) {
            const std::uint64_t id = nextId++;
            stops.emplace(id, std::move(stop));
            return id;
        }
    }
    stop();
    return 0;
}

void ServiceSession::withdraw(std::uint64_t id) {
    if (id == 0)
        return;
    std::unique_lock lock(mutex);
    if (stops.erase(id) == 1)
        return;
    stopsRan.wait(lock, [this] { return stopsRunning == 0; });
}

std::size_t ServiceSession::enlistedCount() const {
    std::lock_guard lock(mutex);
    return stops.size();
}

std::uint64_t ServiceSession::generation() const {
    std::lock_guard lock(mutex);
    return ended;
}

std::uint64_t ServiceSession::subscribe(Listener listener) {
    std::lock_guard lock(mutex);
    const std::uint64_t id = nextId++;
    listeners.emplace(id, std::move(listener));
    return id;
}

void ServiceSession::unsubscribe(std::uint64_t id) {
    std::unique_lock lock(mutex);
    listeners.erase(id);
    const std::thread::id self = std::this_thread::get_id();
    stopsRan.wait(lock, [&] {
        return listening.empty() || (listening.size() == 1 && listening.count(self) == 1);
    });
}

void ServiceSession::setConnectivityLostHandler(Listener handler) {
    std::lock_guard lock(mutex);
    connectivityLost = std::move(handler);
}

void ServiceSession::setMaintenanceHandler(
    std::function<void(const KaRestError&, std::optional<int>)> handler) {
    std::lock_guard lock(mutex);
    maintenance = std::move(handler);
}

void ServiceSession::reportConnectivityLost() {
    Listener handler;
    {
        std::lock_guard lock(mutex);
        handler = connectivityLost;
    }
    if (handler)
        handler();
}

void ServiceSession::reportMaintenance(const KaRestError& error,
                                       std::optional<int> retryAfterSeconds) {
    std::function<void(const KaRestError&, std::optional<int>)> handler;
    {
        std::lock_guard lock(mutex);
        handler = maintenance;
    }
    if (handler)
        handler(error, retryAfterSeconds);
}
