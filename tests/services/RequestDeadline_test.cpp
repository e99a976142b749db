// Host name lookups within a request's time: a lookup that hangs holds no other one, and a
// lookup whose caller gave up before a thread was free for it is never run.
#include "services/RequestDeadline.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using LookupClock = RequestDeadline::Clock;

/// Takes the place of the system's resolver while it lives: every name is found at 127.0.0.1,
/// a held name only once the test releases it. What happens is noted in order ("start x",
/// "end x", and the test's own notes).
class HeldLookups {
public:
    HeldLookups() {
        setHostLookupForTests([state = state_](const std::string& host, unsigned short port) {
            std::unique_lock lock(state->mutex);
            state->events.push_back("start " + host);
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->held.count(host) == 0; });
            state->events.push_back("end " + host);
            state->changed.notify_all();
            return Poco::Net::SocketAddress("127.0.0.1", port);
        });
    }
    ~HeldLookups() {
        releaseAll();
        setHostLookupForTests(nullptr);
    }
    HeldLookups(const HeldLookups&) = delete;
    HeldLookups& operator=(const HeldLookups&) = delete;

    void hold(const std::string& host) {
        std::lock_guard lock(state_->mutex);
        state_->held.insert(host);
    }
    void release(const std::string& host) {
        {
            std::lock_guard lock(state_->mutex);
            state_->held.erase(host);
        }
        state_->changed.notify_all();
    }
    void releaseAll() {
        {
            std::lock_guard lock(state_->mutex);
            state_->held.clear();
        }
        state_->changed.notify_all();
    }
    void note(const std::string& event) {
        std::lock_guard lock(state_->mutex);
        state_->events.push_back(event);
    }
    /// Waits until `event` was noted (false when it is not within ten seconds).
    bool waitFor(const std::string& event) {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(state_->events.begin(), state_->events.end(), event) !=
                   state_->events.end();
        });
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(state_->mutex);
        return state_->events;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> held;
        std::vector<std::string> events;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// Looks `host` up within `time` on a thread of its own; the result is the port found (0 when
/// the lookup threw). Its end releases every held lookup, so that a failed test ends at once.
class LookupThread {
public:
    LookupThread(HeldLookups& lookups, const std::string& host, unsigned short port,
                 milliseconds time)
        : lookups_(lookups), thread_([this, host, port, time] {
              RequestDeadline deadline(LookupClock::now() + time, nullptr);
              try {
                  found_ = resolveWithin(host, port, deadline).port();
              } catch (...) {
                  found_ = 0;
              }
          }) {}
    ~LookupThread() {
        lookups_.releaseAll();
        join();
    }
    LookupThread(const LookupThread&) = delete;
    LookupThread& operator=(const LookupThread&) = delete;

    int join() {
        if (thread_.joinable())
            thread_.join();
        return found_;
    }

private:
    HeldLookups& lookups_;
    std::atomic<int> found_{-1};
    std::thread thread_;
};

} // namespace

TEST(HostLookupTest, ASlowLookupHoldsNoOtherOne) {
    HeldLookups lookups;
    lookups.hold("slow.test");
    LookupThread slow(lookups, "slow.test", 80, milliseconds(30000));
    ASSERT_TRUE(lookups.waitFor("start slow.test"));

    // Well within its time, while the first one still hangs.
    try {
        RequestDeadline deadline(LookupClock::now() + milliseconds(5000), nullptr);
        EXPECT_EQ(resolveWithin("fast.test", 81, deadline).port(), 81);
        lookups.note("fast.test found");
    } catch (const Poco::Exception& e) {
        ADD_FAILURE() << e.displayText();
    }

    lookups.release("slow.test");
    EXPECT_EQ(slow.join(), 80);
    EXPECT_EQ(lookups.events(),
              (std::vector<std::string>{"start slow.test", "start fast.test", "end fast.test",
                                        "fast.test found", "end slow.test"}));
}

TEST(HostLookupTest, ALookupWhoseCallerGaveUpIsNeverRun) {
    HeldLookups lookups;
    // Every lookup thread hangs: what comes now waits for a free one.
    std::vector<std::unique_ptr<LookupThread>> busy;
    for (int i = 0; i < HOST_LOOKUP_THREADS; ++i) {
        const std::string host = "busy-" + std::to_string(i) + ".test";
        lookups.hold(host);
        busy.push_back(std::make_unique<LookupThread>(lookups, host, 80, milliseconds(30000)));
        ASSERT_TRUE(lookups.waitFor("start " + host));
    }

    // One caller is stopped (its lookup is queued first, then the stop is seen), one's time
    // runs out while its lookup waits.
    {
        const auto stop = std::make_shared<std::atomic<bool>>(true);
        RequestDeadline deadline(LookupClock::now() + milliseconds(30000), stop);
        EXPECT_THROW(resolveWithin("stopped.test", 80, deadline), RequestStopped);
    }
    {
        RequestDeadline deadline(LookupClock::now() + milliseconds(100), nullptr);
        EXPECT_THROW(resolveWithin("late.test", 80, deadline), Poco::TimeoutException);
    }

    // One thread becomes free and takes what waits in its order: a given-up lookup still
    // queued would come before this one.
    lookups.release("busy-0.test");
    {
        RequestDeadline deadline(LookupClock::now() + milliseconds(10000), nullptr);
        EXPECT_EQ(resolveWithin("after.test", 82, deadline).port(), 82);
    }
    const std::vector<std::string> events = lookups.events();
    for (const char* dropped : {"start stopped.test", "start late.test"})
        EXPECT_EQ(std::count(events.begin(), events.end(), dropped), 0) << dropped;

    for (int i = 1; i < HOST_LOOKUP_THREADS; ++i)
        lookups.release("busy-" + std::to_string(i) + ".test");
    for (auto& thread : busy)
        EXPECT_EQ(thread->join(), 80);
}

TEST(HostLookupTest, NumericAddressesNeedNoLookupAndFailuresReachTheCaller) {
    HeldLookups lookups;
    RequestDeadline deadline(LookupClock::now() + milliseconds(5000), nullptr);
    EXPECT_EQ(resolveWithin("127.0.0.2", 83, deadline).host().toString(), "127.0.0.2");
    EXPECT_EQ(resolveWithin("::1", 84, deadline).port(), 84);
    EXPECT_TRUE(lookups.events().empty());

    setHostLookupForTests([](const std::string& host, unsigned short) -> Poco::Net::SocketAddress {
        throw Poco::Net::HostNotFoundException(host);
    });
    EXPECT_THROW(resolveWithin("missing.test", 80, deadline), Poco::Net::HostNotFoundException);
}
