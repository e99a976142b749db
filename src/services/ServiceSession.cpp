#include "services/ServiceSession.h"

#include <vector>

ServiceSession& ServiceSession::getInstance() {
    // Never destroyed: workers may report after static destruction began.
    static ServiceSession* session = new ServiceSession;
    return *session;
}

void ServiceSession::end() {
    std::vector<Listener> called;
    {
        std::lock_guard lock(mutex);
        ++ended;
        for (const auto& [id, listener] : listeners)
            called.push_back(listener);
    }
    for (const Listener& listener : called)
        listener();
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
    std::lock_guard lock(mutex);
    listeners.erase(id);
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
