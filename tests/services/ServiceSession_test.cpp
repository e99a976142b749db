// The login's session: what a login opened and started ends with it, on whichever thread ends
// it, and its workers are joined within a bound.

#include "services/ServiceSession.h"

#include "services/Credentials.h"
#include "services/KaRestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

/// A gate a worker waits at until it opens.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;

    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
};

/// A client that tells whether it was stopped.
class ProbedClient : public KaRestClient {
public:
    using KaRestClient::isStopRequested;
    using KaRestClient::KaRestClient;
};

std::shared_ptr<ProbedClient> unconnectedClient() {
    return std::make_shared<ProbedClient>("session@example.test", SecretValue("Session-pass-1"),
                                          "1.0");
}

// Each row ends a login whose worker waits for one of the login's stops, on the test's thread or
// on a worker of the login itself: the end stops first, then joins, and reports the join.
TEST(ServiceSessionTest, AnEndStopsWhatTheLoginOpenedThenJoinsItsWorkers) {
    enum class Waits { ForEnlistedStop, ForWatchedClient };
    const struct {
        const char* name;
        Waits waits;
        bool endedOnAWorker;
    } rows[] = {
        {"an enlisted stop, ended on the caller", Waits::ForEnlistedStop, false},
        {"a watched client, ended on the caller", Waits::ForWatchedClient, false},
        {"an enlisted stop, ended on a worker of the login", Waits::ForEnlistedStop, true},
        {"a watched client, ended on a worker of the login", Waits::ForWatchedClient, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ServiceSession session;
        const std::uint64_t login = session.generation();
        auto stopGate = std::make_shared<Gate>();
        auto client = unconnectedClient();
        if (row.waits == Waits::ForEnlistedStop)
            session.enlist(login, [stopGate] { stopGate->release(); });
        else
            session.watch(login, client);
        auto waiterEnded = std::make_shared<std::atomic<bool>>(false);
        session.adopt(login, std::thread([=] {
                          if (row.waits == Waits::ForEnlistedStop) {
                              stopGate->wait();
                          } else {
                              while (!client->isStopRequested())
                                  std::this_thread::yield();
                          }
                          waiterEnded->store(true);
                      }));
        EXPECT_EQ(session.workerCount(), 1u);

        bool joined = false;
        bool waiterEndedAtReturn = false;
        if (!row.endedOnAWorker) {
            joined = session.end();
            waiterEndedAtReturn = waiterEnded->load();
        } else {
            // The ending worker belongs to the login it ends.
            auto go = std::make_shared<Gate>();
            auto ended = std::make_shared<Gate>();
            session.adopt(login, std::thread([&, go, ended] {
                              go->wait();
                              joined = session.end();
                              waiterEndedAtReturn = waiterEnded->load();
                              ended->release();
                          }));
            go->release();
            ended->wait();
            // The ending worker was carried over to the next login, which joins it.
            EXPECT_EQ(session.workerCount(), 1u);
            EXPECT_TRUE(session.joinWorkers());
        }
        EXPECT_TRUE(joined);
        EXPECT_TRUE(waiterEndedAtReturn);
        EXPECT_EQ(session.workerCount(), 0u);
        EXPECT_EQ(session.generation(), login + 1);
        EXPECT_EQ(session.enlistedCount(), 0u);
        EXPECT_EQ(session.watchedClientCount(), 0u);
    }
}

// A worker that does not end at its stop is waited for until the bound and then abandoned: the
// end says so and comes back while the worker still runs. (The bound given is already reached.)
TEST(ServiceSessionTest, AWorkerOutlastingTheBoundIsAbandonedAndTheEndSaysSo) {
    ServiceSession session;
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    session.adopt(session.generation(), std::thread([gate, ended] {
                      gate->wait();
                      ended->store(true);
                  }));
    EXPECT_FALSE(session.end(std::chrono::steady_clock::now()));
    EXPECT_FALSE(ended->load());
    EXPECT_EQ(session.workerCount(), 0u);
    gate->release();
}

// A listener taken back while an end joins the login's workers has run when the take-back
// returns: what it uses may go right after.
TEST(ServiceSessionTest, TakingBackAListenerDuringTheJoinsWaitsForIt) {
    ServiceSession session;
    const std::uint64_t login = session.generation();
    auto joining = std::make_shared<Gate>();
    session.enlist(login, [joining] { joining->release(); });
    auto held = std::make_shared<Gate>();
    session.adopt(login, std::thread([held] { held->wait(); }));
    std::atomic<bool> listened{false};
    const std::uint64_t subscription = session.subscribe([&listened] { listened.store(true); });
    // The worker stays at its gate: the end waits for it until the program's bound, abandons it,
    // then runs the listener.
    std::thread ending([&session] { session.end(); });
    joining->wait();
    bool listenedAtReturn = false;
    std::thread takingBack([&] {
        session.unsubscribe(subscription);
        listenedAtReturn = listened.load();
    });
    takingBack.join();
    ending.join();
    EXPECT_TRUE(listenedAtReturn);
    held->release();
}

// What a login that is over is given stops or is joined at once; a client is never kept alive by
// the session, and ended workers are reaped as later ones come.
TEST(ServiceSessionTest, WorkOfALoginThatIsOverEndsAtOnce) {
    ServiceSession session;
    const std::uint64_t over = session.generation();
    EXPECT_TRUE(session.end());

    auto client = unconnectedClient();
    session.watch(over, client);
    EXPECT_TRUE(client->isStopRequested());
    EXPECT_EQ(session.watchedClientCount(), 0u);

    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(session.adopt(over, std::thread([ran] { ran->store(true); })));
    // Joined on the caller before adopt returned.
    EXPECT_TRUE(ran->load());
    EXPECT_EQ(session.workerCount(), 0u);

    const std::uint64_t current = session.generation();
    auto living = unconnectedClient();
    session.watch(current, living);
    EXPECT_EQ(session.watchedClientCount(), 1u);
    living.reset();
    EXPECT_EQ(session.watchedClientCount(), 0u);

    // A worker whose end flag is set is reaped by the next adoption.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    session.adopt(current, std::thread([finished] { finished->store(true); }), finished);
    while (!finished->load())
        std::this_thread::yield();
    auto gate = std::make_shared<Gate>();
    session.adopt(current, std::thread([gate] { gate->wait(); }));
    EXPECT_EQ(session.workerCount(), 1u);
    gate->release();
    EXPECT_TRUE(session.end());
}

} // namespace
