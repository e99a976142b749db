#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

class KaRestError;

/// The login to the online service as the services beside the service client see it (the AI
/// assistant's connections, for one): they hear here that the login ended, so that nothing
/// opened for one account serves another, and they report here that the service cannot be
/// reached or is under maintenance, for the service client to decide what that means for the
/// login. The service client installs the handlers; without them a report does nothing.
///
/// What a login opened and must not outlive it (a socket, the requests of a worker) is enlisted
/// here with its stop: the end of the login runs every enlisted stop at once on the thread that
/// ends it, whichever that is, before any listener runs.
///
/// Any thread. Listeners, stops and handlers run on the reporting thread, outside the lock; a
/// listener that must work on the GUI thread posts there itself.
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

    /// Enlists the stop of work of the login `generation` names: `stop` runs once, at the end
    /// of that login, on the ending thread; it must be quick, must not wait for the GUI thread
    /// and must not call `withdraw`. A login that has ended already has it run at once (and 0
    /// is returned). The number is for `withdraw`.
    std::uint64_t enlist(std::uint64_t generation, std::function<void()> stop);
    /// Takes back an enlisted stop that has not run. When an end is running stops meanwhile,
    /// waits until they have run, so that nothing a stop holds is used after this returns.
    void withdraw(std::uint64_t id);
    /// The stops enlisted and not yet run or withdrawn.
    std::size_t enlistedCount() const;

    /// Registers a listener of `end`; the number is for `unsubscribe`.
    std::uint64_t subscribe(Listener listener);
    /// Takes the listener back; waits while another thread runs listeners, so that no listener
    /// runs once this returns (a listener may post to its owner's event handler).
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
    std::map<std::uint64_t, Listener> stops;
    /// Ends running enlisted stops, the threads running listeners, and their signal.
    int stopsRunning = 0;
    std::map<std::thread::id, int> listening;
    std::condition_variable stopsRan;
    Listener connectivityLost;
    std::function<void(const KaRestError&, std::optional<int>)> maintenance;
};
