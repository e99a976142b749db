// The registry of workers beside joinOrDetach (utils/WorkerRegistry.h): an ended worker is
// joined by the next start, a running one never; the end joins all within its bound.
#include "utils/WorkerRegistry.h"

#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Waits (bounded) until the registry counts `count` running workers.
bool runningBecomes(const WorkerRegistry& registry, std::size_t count) {
    // A steady clock keeps the bound unaffected by wall clock changes; a worker that never ends
    // gives false after 30 s instead of hanging the test.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (registry.running() != count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class WorkerRegistryTest : public katest::LoggingFixture {};

TEST_F(WorkerRegistryTest, AWorkerRunsUntilItsWorkReturnsOrThrowsAndTheEndJoinsTheRest) {
    WorkerRegistry registry;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker blocks on its own copy of the shared future, so it counts as running until
    // release gets its value.
    registry.start("WorkerRegistryTest.held", [released] { released.wait(); });
    registry.start("WorkerRegistryTest.throwing",
                   [] { throw std::runtime_error("the work failed"); });
    // The throwing one counts as ended; the held one still runs, and a start never joins it.
    EXPECT_TRUE(runningBecomes(registry, 1));
    registry.start("WorkerRegistryTest.quick", [] {});
    EXPECT_TRUE(runningBecomes(registry, 1));
    release.set_value();
    EXPECT_TRUE(runningBecomes(registry, 0));
    // The count is already 0 here, so joinAll only has ended threads left to join and returns well
    // within its bound.
    EXPECT_TRUE(registry.joinAll(std::chrono::steady_clock::now() + 30s, "test workers"));
    EXPECT_EQ(registry.running(), 0u);
}

TEST_F(WorkerRegistryTest, AWorkerStillRunningAtTheEndsBoundIsLeftAndTheEndSaysSo) {
    WorkerRegistry registry;
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    registry.start("WorkerRegistryTest.stuck", [released] { released.wait(); });
    // Nothing has released the worker yet, so the 50 ms must run out and joinAll returns false.
    EXPECT_FALSE(registry.joinAll(std::chrono::steady_clock::now() + 50ms, "stuck test workers"));
    EXPECT_EQ(registry.running(), 0u) << "the registry keeps no abandoned worker";
    // Comes after joinAll: released earlier, the worker could end in time and be joined rather
    // than abandoned.
    release->set_value();
    EXPECT_NE(logText().find("Abandoned 1 of 1 stuck test workers"), std::string::npos)
        << logText();
}

TEST(TakeEndedWorkersTest, TakesOnlyTheWorkersWhoseFlagIsSet) {
    auto ended = std::make_shared<std::atomic<bool>>(true);
    auto running = std::make_shared<std::atomic<bool>>(false);
    std::vector<KeptWorker> workers;
    // All three threads have empty bodies, so only the flag can decide: true is taken, false and a
    // null flag stay.
    workers.push_back(KeptWorker{std::thread([] {}), ended});
    workers.push_back(KeptWorker{std::thread([] {}), running});
    workers.push_back(KeptWorker{std::thread([] {}), nullptr});
    std::vector<std::thread> taken = takeEndedWorkers(workers);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(workers.size(), 2u);
    // Shared pointers compare by address, which shows that the two kept workers are still in their
    // old order.
    EXPECT_EQ(workers[0].ended, running);
    EXPECT_EQ(workers[1].ended, nullptr);
    // Destroying a joinable std::thread ends the program, so the taken and the kept threads are
    // both joined here.
    for (std::thread& thread : taken)
        thread.join();
    for (KeptWorker& worker : workers)
        worker.thread.join();
}

} // namespace
