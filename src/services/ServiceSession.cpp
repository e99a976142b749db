/*
 * Ties work to a login through the counter `ended`: callers pass the generation they started
 * under, and work whose number no longer matches is stopped or joined on the spot instead of being
 * kept. `end` raises the counter and takes the stops, clients and workers in one locked step, then
 * runs stops, joins and listeners unlocked. One mutex guards all state. One condition variable
 * serves two waits: `withdraw` waits for running stops, `unsubscribe` for running listeners.
 */
#include "services/ServiceSession.h"

#include "services/KaRestClient.h"
#include "utils/SafeThread.h"

#include <algorithm>
#include <vector>

namespace {

// The largest time point means no deadline: each thread is then joined in turn and the result is
// true. With a real deadline the result is that of the bounded join.
bool joinUntil(std::vector<std::thread> threads, std::chrono::steady_clock::time_point until) {
    if (until == std::chrono::steady_clock::time_point::max()) {
        for (std::thread& thread : threads)
            joinOrDetach(thread);
        return true;
    }
    return joinWithin(std::move(threads), until, "online-service workers");
}

} // namespace

ServiceSession& ServiceSession::getInstance() {
    // Never destroyed: workers may report after static destruction began.
    static ServiceSession* session = new ServiceSession;
    return *session;
}

bool ServiceSession::end() {
    return end(std::chrono::steady_clock::now() + kEndJoinBound);
}

bool ServiceSession::end(std::chrono::steady_clock::time_point until) {
    std::vector<Listener> called;
    std::map<std::uint64_t, Listener> stopped;
    std::vector<std::shared_ptr<KaRestClient>> watched;
    std::vector<Worker> joined;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex);
        // Counted in the same locked step that empties the lists, so nothing slips between two
        // logins. If `ended` goes from 3 to 4 here, a late `enlist(3, ...)` finds 3 != 4 and runs
        // its stop itself.
        ++ended;
        stopped.swap(stops);
        watched = clients.take();
        joined.swap(workers);
        // A count and not a flag, because ends on two threads may run their stops at the same
        // time; `withdraw` waits until it is back at 0.
        ++stopsRunning;
        for (const auto& [id, listener] : listeners)
            called.push_back(listener);
        // From here on an unsubscribe waits until the listeners taken here have run.
        ++listening[self];
    }
    // Everything of the login stops at once, before any listener tidies up after it.
    for (const auto& [id, stop] : stopped)
        stop();
    // The stops are destroyed before the count drops, so whatever they captured is released by the
    // time a waiting `withdraw` returns.
    stopped.clear();
    StoppableClients::stopEach(watched);
    // Gives up the strong references taken above, so that this end does not keep the clients alive
    // through the join and the listeners.
    watched.clear();
    {
        std::lock_guard lock(mutex);
        --stopsRunning;
    }
    // A worker withdrawing a stop goes on now; the stopped workers end promptly.
    stopsRan.notify_all();
    std::vector<std::thread> threads;
    for (Worker& worker : joined) {
        // A thread cannot join itself, so the worker that called `end` is sorted out here and put
        // back into the list.
        if (worker.thread.get_id() != self) {
            threads.push_back(std::move(worker.thread));
            continue;
        }
        // The worker ending the login carries on under the next one, which joins it.
        std::lock_guard lock(mutex);
        workers.push_back(std::move(worker));
    }
    joined.clear();
    const bool all = joinUntil(std::move(threads), until);
    // These are copies, called without the lock, so a listener may itself subscribe, unsubscribe
    // or ask for the generation.
    for (const Listener& listener : called)
        listener();
    {
        std::lock_guard lock(mutex);
        // Counted per thread because a listener may call `end` again: the inner end takes the
        // count from 1 to 2 and back to 1, and only the outer one removes the entry.
        if (--listening[self] == 0)
            listening.erase(self);
    }
    stopsRan.notify_all();
    return all;
}

std::uint64_t ServiceSession::enlist(std::uint64_t generation, std::function<void()> stop) {
    {
        std::lock_guard lock(mutex);
        if (generation == ended) {
            // Stops and listeners draw from the same counter, which starts at 1, so 0 stays free
            // to mean that nothing was enlisted.
            const std::uint64_t id = nextId++;
            stops.emplace(id, std::move(stop));
            return id;
        }
    }
    // Reached only for a login already over; run after the lock is released, since the mutex is
    // not recursive and the stop is the caller's code.
    stop();
    return 0;
}

void ServiceSession::withdraw(std::uint64_t id) {
    if (id == 0)
        return;
    std::unique_lock lock(mutex);
    // An erased entry had not been taken by an end, so it will not run and there is nothing to
    // wait for. Otherwise an end may have moved it out and be running it right now.
    if (stops.erase(id) == 1)
        return;
    stopsRan.wait(lock, [this] { return stopsRunning == 0; });
}

std::size_t ServiceSession::enlistedCount() const {
    std::lock_guard lock(mutex);
    return stops.size();
}

void ServiceSession::watch(std::uint64_t generation, const std::shared_ptr<KaRestClient>& client) {
    if (!client)
        return;
    {
        std::lock_guard lock(mutex);
        if (generation == ended) {
            clients.add(client);
            return;
        }
    }
    // Outside the lock, because stopping may wait for the transport and would hold up every other
    // user of the session.
    client->requestStop();
}

bool ServiceSession::adopt(std::uint64_t generation, std::thread worker,
                           std::shared_ptr<const std::atomic<bool>> endedFlag) {
    std::vector<std::thread> reaped;
    bool kept = false;
    {
        std::lock_guard lock(mutex);
        if (generation == ended) {
            // Each adoption first clears out workers that have finished, so a long login does not
            // pile up ended threads. They are joined below, after the lock is released.
            reaped = takeEndedWorkers(workers);
            workers.push_back(Worker{std::move(worker), std::move(endedFlag)});
            kept = true;
        } else {
            reaped.push_back(std::move(worker));
        }
    }
    // The reaped workers have left their bodies: each join is at most their return; a worker of
    // an ended login was stopped with it.
    for (std::thread& done : reaped)
        joinOrDetach(done);
    return kept;
}

// Moves the threads out under the lock and joins them without it. The generation stays the same,
// so workers of the current login can still be adopted afterwards.
bool ServiceSession::joinWorkers(std::chrono::steady_clock::time_point until) {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex);
        for (Worker& worker : workers)
            threads.push_back(std::move(worker.thread));
        workers.clear();
    }
    return joinUntil(std::move(threads), until);
}

std::size_t ServiceSession::workerCount() const {
    std::lock_guard lock(mutex);
    return workers.size();
}

std::size_t ServiceSession::watchedClientCount() const {
    std::lock_guard lock(mutex);
    return clients.livingCount();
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
    // Erasing first keeps later ends from copying the listener; the wait then covers ends that
    // copied it before.
    listeners.erase(id);
    const std::thread::id self = std::this_thread::get_id();
    stopsRan.wait(lock, [&] {
        // The calling thread's own entry is ignored, or a listener that unsubscribes while being
        // run would wait for itself.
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
        // Copied so that the handler runs unlocked: it may end the login, and `end` takes the same
        // mutex.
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
