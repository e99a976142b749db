#include "utils/SafeCallAfter.h"

#include "utils/SafeThread.h"

#include "ThreadTestSupport.h"

#include <wx/app.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kMagic = 0x5AFE;

struct Target : wxEvtHandler {
    ~Target() override { magic = 0; }
    int magic = kMagic;
    int runs = 0;
};

class CallAfterTest : public katest::CallAfterFixture {
protected:
    // Posts from a worker thread and waits for it to finish.
    template <typename F> static void postFromWorker(const CallAfterTarget<Target>& token, F fn) {
        SafeThread::create("Test::post", [token, fn] { SafeCallAfter(token, fn); }).join();
    }
};

} // namespace

TEST_F(CallAfterTest, RunsOnTheGuiThreadWithTheLiveTarget) {
    auto target = std::make_unique<Target>();
    const CallAfterTarget<Target> token(target.get());
    const auto gui = std::this_thread::get_id();
    std::thread::id ranOn;
    Target* seen = nullptr;
    postFromWorker(token, [&](Target& t) {
        ranOn = std::this_thread::get_id();
        seen = &t;
    });
    EXPECT_EQ(seen, nullptr); // nothing runs before the GUI thread processes its events
    pump();
    EXPECT_EQ(seen, target.get());
    EXPECT_EQ(ranOn, gui);
}

TEST_F(CallAfterTest, TargetDestroyedBeforeDispatchNeverRuns) {
    auto target = std::make_unique<Target>();
    const CallAfterTarget<Target> token(target.get());
    bool ran = false;
    postFromWorker(token, [&](Target&) { ran = true; });

    wxWeakRef<Target> ref(target.get());
    SafeCallAfter(ref, [&](Target&) { ran = true; });

    target.reset();
    pump();
    EXPECT_FALSE(ran);

    // A token whose target is gone stays harmless.
    postFromWorker(token, [&](Target&) { ran = true; });
    pump();
    EXPECT_FALSE(ran);
}

TEST_F(CallAfterTest, NothingRunsOutsideTheEventLoop) {
    auto target = std::make_unique<Target>();
    const CallAfterTarget<Target> token(target.get());
    int runs = 0;

    // Queued while running, but the loop ends before it comes up.
    postFromWorker(token, [&](Target&) { ++runs; });
    CallAfterDispatcher::stop();
    pump();
    // Posted while stopped.
    postFromWorker(token, [&](Target&) { ++runs; });
    CallAfterDispatcher::start(*wxTheApp);
    pump();
    EXPECT_EQ(runs, 0);

    postFromWorker(token, [&](Target&) { ++runs; });
    pump();
    EXPECT_EQ(runs, 1);
}

TEST_F(CallAfterTest, ThrowingCallableIsLoggedAndLaterWorkStillRuns) {
    auto target = std::make_unique<Target>();
    const CallAfterTarget<Target> token(target.get());
    bool later = false;
    postFromWorker(token, [](Target&) { throw std::logic_error("bad result"); });
    postFromWorker(token, [](Target&) { throw 7; });
    postFromWorker(token, [&](Target&) { later = true; });
    pump();
    EXPECT_TRUE(later);

    const std::string text = logText();
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(
            R"(C\+\+ exception in thread 'MainThread': bad result\nStack trace: \n\n\n  \[00\] )")))
        << text;
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(R"(Unknown exception in thread 'MainThread'\nStack trace: \n\n\n  \[00\] )")))
        << text;
}

TEST_F(CallAfterTest, WeakReferenceOffTheGuiThreadIsDropped) {
    auto target = std::make_unique<Target>();
    const wxWeakRef<Target> ref(target.get());
    bool ran = false;
    SafeThread::create("Test::weak", [&] {
        SafeCallAfter(ref, [&](Target&) { ran = true; });
    }).join();
    pump();
    EXPECT_FALSE(ran);
    EXPECT_NE(logText().find("thread 'Test::weak', not the GUI thread"), std::string::npos);

    SafeCallAfter(ref, [&](Target&) { ran = true; });
    pump();
    EXPECT_TRUE(ran);
}

// Workers keep posting to a changing set of targets while the GUI thread runs queued work and
// destroys and replaces targets. Run under AddressSanitizer and ThreadSanitizer by the test
// script: any work reaching a destroyed target, or any unsynchronised weak-reference step,
// shows there.
TEST_F(CallAfterTest, StressWorkersPostWhileGuiDestroysTargets) {
    constexpr int kTargets = 8;
    constexpr int kWorkers = 4;
    constexpr int kRounds = 400;

    std::vector<std::unique_ptr<Target>> targets; // GUI thread only
    std::mutex poolMutex;
    std::vector<CallAfterTarget<Target>> pool; // tokens workers draw from
    for (int i = 0; i < kTargets; ++i) {
        targets.push_back(std::make_unique<Target>());
        pool.emplace_back(targets.back().get());
    }

    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::atomic<int> ran{0};
    int badTargets = 0; // GUI thread only
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.push_back(SafeThread::create("Stress::post", [&, w] {
            for (unsigned i = w; !stop.load(); ++i) {
                CallAfterTarget<Target> token;
                {
                    std::lock_guard lock(poolMutex);
                    token = pool[i % pool.size()];
                }
                SafeCallAfter(token, [&](Target& t) {
                    if (t.magic != kMagic)
                        ++badTargets;
                    ++t.runs;
                    ++ran;
                });
                ++posted;
                std::this_thread::yield();
            }
        }));
    }

    // Wait until the workers are really posting, then destroy targets under their feet.
    while (posted.load() < kWorkers * 10)
        std::this_thread::yield();
    int doomedRuns = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0)
            wxTheApp->ProcessPendingEvents();
        const int k = round % kTargets;
        // Work queued for the target that is about to go: it must be dropped.
        SafeCallAfter(CallAfterTarget<Target>(targets[k].get()), [&](Target&) { ++doomedRuns; });
        auto replacement = std::make_unique<Target>();
        {
            std::lock_guard lock(poolMutex);
            pool[k] = CallAfterTarget<Target>(replacement.get());
        }
        targets[k] = std::move(replacement);
        std::this_thread::yield();
    }
    stop = true;
    for (auto& t : workers)
        t.join();
    pump();

    EXPECT_EQ(badTargets, 0);
    EXPECT_GT(ran.load(), 0);
    EXPECT_EQ(doomedRuns, 0);
    EXPECT_GE(posted.load(), ran.load());
}
