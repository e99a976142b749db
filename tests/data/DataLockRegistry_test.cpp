/*
 * Checks range locks at two levels: the plain conflict rule between two lock objects, then a
 * shared registry in which an addLocks call that meets a conflicting lock blocks its thread until
 * that lock is released. Locks stay in the registry until released, so the second test ends by
 * clearing both kinds for its document.
 */
#include "data/DataLockRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

TEST(DataLockRegistryTest, ConflictsNeedSameDocumentKindAndIntersection) {
    CodingRangeLock held(1, Range(10, 5));
    EXPECT_TRUE(held.conflicts(CodingRangeLock(1, Range(12, 1))));
    EXPECT_FALSE(held.conflicts(CodingRangeLock(1, Range(15, 3)))); // touching only
    EXPECT_FALSE(held.conflicts(CodingRangeLock(2, Range(12, 1)))); // other document
    EXPECT_FALSE(held.conflicts(StyleRangeLock(1, Range(12, 1))));  // other kind
}

TEST(DataLockRegistryTest, ConflictingLockWaitsUntilReleased) {
    auto& registry = DataLockRegistry::getInstance();
    const CommentRangeLock first(7, Range(0, 10));
    registry.addLocks({&first});
    EXPECT_TRUE(registry.testLock(CommentRangeLock(7, Range(5, 1))));

    // A non-conflicting lock is taken at once on another thread.
    const StyleRangeLock other(7, Range(0, 10));
    auto free = std::async(std::launch::async, [&] { registry.addLocks({&other}); });
    EXPECT_EQ(free.wait_for(5s), std::future_status::ready);

    std::atomic<bool> acquired{false};
    const CommentRangeLock second(7, Range(5, 10));
    std::thread waiter([&] {
        registry.addLocks({&second});
        acquired = true;
    });
    // It waits while the first lock is held.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The waiter must be seen blocking before the release, or the test would prove nothing about
    // waiting; the deadline turns a waiter that never blocks into a failed check.
    while (registry.waitingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(registry.waitingCount(), 1);
    EXPECT_FALSE(acquired.load());
    registry.releaseLocksInConflict(first);
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(registry.waitingCount(), 0);
    // Position 12 lies in the second lock (5 to 14) but not in the first (0 to 9), so this shows
    // the waiter's own lock is held.
    EXPECT_TRUE(registry.testLock(CommentRangeLock(7, Range(12, 1))));

    registry.releaseLocksInConflict(CommentRangeLock(7, Range(0, 100)));
    registry.releaseLocksInConflict(StyleRangeLock(7, Range(0, 100)));
    EXPECT_FALSE(registry.testLock(CommentRangeLock(7, Range(5, 1))));
    EXPECT_FALSE(registry.testLock(StyleRangeLock(7, Range(5, 1))));
}
