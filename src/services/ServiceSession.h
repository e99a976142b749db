#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

class KaRestError;

/// The login to the online service as the services beside the service client see it (the AI
/// assistant's connections, for one): they hear here that the login ended, so that nothing
/// opened for one account serves another, and they report here that the service cannot be
/// reached or is under maintenance, for the service client to decide what that means for the
/// login. The service client installs the handlers; without them a report does nothing.
///
/// Any thread. Listeners and handlers run on the reporting thread, outside the lock; a listener
/// that must work on the GUI thread posts there itself.
class ServiceSession {
public:
    using Listener = std::function<void()>;

    static ServiceSession& getInstance();

    ServiceSession() = default;
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    /// The login ended (a logout, another account's login, changed credentials): every
    /// listener runs; `generation` counts on.
    void end();
    /// How many logins ended so far: a connection made under another number belongs to a login
    /// that is over.
    std::uint64_t generation() const;

    /// Registers a listener of `end`; the number is for `unsubscribe`.
    std::uint64_t subscribe(Listener listener);
    void unsubscribe(std::uint64_t id);

    /// Installed by the service client (empty: none).
    void setConnectivityLostHandler(Listener handler);
    void setMaintenanceHandler(
        std::function<void(const KaRestError&, std::optional<int> retryAfterSeconds)> handler);
    /// A request found no server answering.
    void reportConnectivityLost();
    /// A request was refused for maintenance.
    void reportMaintenance(const KaRestError& error, std::optional<int> retryAfterSeconds);

private:
    mutable std::mutex mutex;
    std::uint64_t ended = 0;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, Listener> listeners;
    Listener connectivityLost;
    std::function<void(const KaRestError&, std::optional<int>)> maintenance;
};
