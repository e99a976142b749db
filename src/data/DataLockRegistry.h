#pragma once

#include "data/DataLock.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

/// The held data locks. The only part of the model used from worker threads (the AI stream);
/// every operation is thread-safe.
class DataLockRegistry {
public:
    static DataLockRegistry& getInstance();

    /// Whether a held lock conflicts with the lock.
    bool testLock(const DataLock& lock);
    /// Waits while any of the locks conflicts with a held one, then holds copies of all.
    void addLocks(const std::vector<const DataLock*>& locks);
    /// Releases every held lock that conflicts with the lock and wakes the waiters.
    void releaseLocksInConflict(const DataLock& lock);

    /// How many threads wait in addLocks now (lets tests wait until a thread is blocked).
    int waitingCount();

private:
    bool conflictsLocked(const DataLock& lock) const;

    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<DataLock>> held_;
    int waiting_ = 0;
};
