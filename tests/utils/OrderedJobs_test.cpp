// Ordered jobs on worker threads: results in job order whatever the finishing order, never more
// than the window ahead, a failing job's exception handed on, and no worker left afterwards.
#include "utils/OrderedJobs.h"

#include "common/thread_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(OrderedJobs, ResultsComeInJobOrderWithinTheWindow) {
    struct Case {
        std::size_t jobs;
        unsigned workers;
        std::size_t window;
    };
    for (const Case& c : {Case{0, 4, 8}, Case{1, 4, 8}, Case{200, 1, 1}, Case{200, 6, 3},
                          Case{200, 6, 24}, Case{5, 0, 2}}) {
        SCOPED_TRACE(std::to_string(c.jobs) + " jobs, " + std::to_string(c.workers) +
                     " workers, window " + std::to_string(c.window));
        std::atomic<std::size_t> taken = 0;
        std::atomic<std::size_t> furthestAhead = 0;
        OrderedJobs<std::string> jobs(
            c.jobs,
            [&](std::size_t i) {
                const std::size_t ahead = i + 1 - std::min(i + 1, taken.load());
                for (std::size_t seen = furthestAhead.load();
                     ahead > seen && !furthestAhead.compare_exchange_weak(seen, ahead);)
                    ;
                // Later jobs often finish first.
                if (i % 7 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                return "job " + std::to_string(i);
            },
            c.workers, c.window);
        for (std::size_t i = 0; i < c.jobs; ++i) {
            ASSERT_TRUE(jobs.hasNext());
            ++taken; // counted before the jobs count it, so `ahead` is never overestimated
            EXPECT_EQ(jobs.next(), "job " + std::to_string(i));
        }
        EXPECT_FALSE(jobs.hasNext());
        EXPECT_THROW(jobs.next(), std::logic_error);
        EXPECT_LE(furthestAhead.load(), c.window) << "started at most the window ahead";
    }
}

TEST(OrderedJobs, AFailingJobIsHandedOnAndNoWorkerOutlivesTheJobs) {
    const int threads = katest::threadCount();
    std::atomic<int> started = 0;
    {
        OrderedJobs<int> jobs(
            1000,
            [&](std::size_t i) {
                ++started;
                if (i == 40)
                    throw std::runtime_error("job 40 failed");
                return static_cast<int>(i);
            },
            4, 16);
        int i = 0;
        try {
            for (; i < 1000; ++i)
                EXPECT_EQ(jobs.next(), i);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 40 failed");
        }
        EXPECT_LE(i, 40);
    }
    EXPECT_LT(started.load(), 1000) << "no further jobs after the failure";
    EXPECT_TRUE(katest::threadsBackTo(threads));

    // The owner leaving early (its own failure) stops and joins the workers.
    {
        OrderedJobs<int> jobs(
            100000, [](std::size_t i) { return static_cast<int>(i); }, 4, 8);
        EXPECT_EQ(jobs.next(), 0);
    }
    EXPECT_TRUE(katest::threadsBackTo(threads));
}

} // namespace
