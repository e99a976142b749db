#pragma once

#include "services/StoppableClients.h"
#include "utils/WorkerRegistry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class KaRestClient;
class KaRestError;

/// The login to the online service as the services beside the service client see it (the AI
/// assistant's connections, for one): they hear here that the login ended, so that nothing
/// opened for one account serves another, and they report here that the service cannot be
/// reached or is under maintenance, for the service client to decide what that means for the
/// login. The service client installs the handlers; without them a report does nothing.
///
/// What a login opened and must not outlive it is held here: the stops of its sockets and
/// requests (`enlist`), the REST clients it made (`watch`) and the workers it started (`adopt`).
/// The end of the login, on whichever thread ends it, runs every enlisted stop and stops every
/// watched client at once, then joins the workers within `kEndJoinBound` (one still running then
/// is abandoned with a log line), and only then runs the listeners.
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

    /// How long an end waits for the workers of the login it ends: the program's end bound.
    static constexpr std::chrono::seconds kEndJoinBound{2};

    /// The login ended (a logout, another account's login, changed credentials): its stops run,
    /// its clients are stopped, its workers are joined until `until` (a worker ending the login
    /// itself is not waited for: it carries on under the next login), then every listener runs;
    /// `generation` counts on. Whether every worker was joined.
    bool end();
    bool end(std::chrono::steady_clock::time_point until);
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

    /// Stops the client at the end of the login `generation` names; at once when that login has
    /// ended already. The session keeps no client alive.
    void watch(std::uint64_t generation, const std::shared_ptr<KaRestClient>& client);
    /// Takes a started worker of the login `generation`: the end of that login joins it. A
    /// worker given with its `ended` flag (set as its body's last act) is joined as soon as a
    /// later one is adopted and finds the flag set. A worker of a login that has ended already is
    /// joined at once on the caller (false is returned).
    bool adopt(std::uint64_t generation, std::thread worker,
               std::shared_ptr<const std::atomic<bool>> ended = nullptr);
    /// Joins every adopted worker without ending the login, until `until` at the latest (the
    /// program's end, an owner going away). Whether all were joined.
    bool joinWorkers(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    /// The workers held (ended ones not yet reaped included), and the living watched clients.
    std::size_t workerCount() const;
    std::size_t watchedClientCount() const;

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
    using Worker = KeptWorker;
    /// Of the login under way.
    std::vector<Worker> workers;
    StoppableClients clients;
    /// Ends running enlisted stops, the threads running listeners, and their signal.
    int stopsRunning = 0;
    std::map<std::thread::id, int> listening;
    std::condition_variable stopsRan;
    Listener connectivityLost;
    std::function<void(const KaRestError&, std::optional<int>)> maintenance;
};
