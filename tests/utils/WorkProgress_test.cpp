#include "utils/WorkProgress.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

namespace {

TEST(WorkProgressTest, PhaseStepsLandWithinTheirShare) {
    struct Case {
        std::size_t from, to, done, total;
        std::size_t expected;
    };
    const Case cases[] = {
        {0, 600, 0, 10, 0},
        {0, 600, 5, 10, 300},
        {0, 600, 10, 10, 600},
        // More done than the total counts as the whole phase.
        {600, 700, 30, 10, 700},
        // Byte counts of a large file times the span do not overflow.
        {0, 600, std::numeric_limits<std::size_t>::max() / 2,
         std::numeric_limits<std::size_t>::max(), 300},
        {950, 1000, 1, 2, 975},
    };
    for (const Case& c : cases) {
        WorkProgress progress;
        progress.setTotal(1000);
        const WorkProgress::Scope scope(progress);
        WorkProgress::stepCurrentWithin(c.from, c.to, c.done, c.total);
        EXPECT_EQ(progress.done(), c.expected)
            << c.from << ".." << c.to << " " << c.done << "/" << c.total;
    }
}

TEST(WorkProgressTest, PhaseStepsNeedAProgressAndATotal) {
    // Without an installed progress nothing happens (tools and tests run the same code).
    WorkProgress::stepCurrentWithin(0, 100, 1, 2);

    WorkProgress progress;
    progress.setTotal(100);
    const WorkProgress::Scope scope(progress);
    WorkProgress::stepCurrentWithin(0, 100, 1, 0);
    EXPECT_EQ(progress.done(), 0u) << "a phase of no steps reports nothing";
    WorkProgress::stepCurrentWithin(50, 10, 1, 1);
    EXPECT_EQ(progress.done(), 0u) << "a reversed share reports nothing";
    WorkProgress::stepCurrentWithin(0, 80, 1, 1);
    WorkProgress::stepCurrentWithin(0, 40, 1, 1);
    EXPECT_EQ(progress.done(), 80u) << "a later, smaller step never lowers the count";
    EXPECT_EQ(progress.percent(), 80);

    // A stop asked for is raised at the next phase step, as at any step.
    progress.requestStop();
    EXPECT_THROW(WorkProgress::stepCurrentWithin(80, 100, 1, 2), WorkProgress::Stopped);
}

} // namespace
