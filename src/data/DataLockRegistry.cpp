/*
 * Keeps copies of data locks in one mutex-guarded list. addLocks sleeps until its whole batch
 * fits, and releaseLocksInConflict removes entries and wakes the sleepers. No owner is recorded,
 * so a thread also waits on conflicting locks it added itself.
 */
#include "data/DataLockRegistry.h"

#include <algorithm>

DataLockRegistry& DataLockRegistry::getInstance() {
    static DataLockRegistry* instance = new DataLockRegistry;
    return *instance;
}

// Reads held_ without locking, so the caller must already hold mutex_.
bool DataLockRegistry::conflictsLocked(const DataLock& lock) const {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const auto& h) { return h->conflicts(lock); });
}

bool DataLockRegistry::testLock(const DataLock& lock) {
    std::lock_guard guard(mutex_);
    return conflictsLocked(lock);
}

void DataLockRegistry::addLocks(const std::vector<const DataLock*>& locks) {
    std::unique_lock guard(mutex_);
    const auto free = [&] {
        return std::none_of(locks.begin(), locks.end(),
                            [&](const DataLock* l) { return l && conflictsLocked(*l); });
    };
    if (!free()) {
        ++waiting_;
        // Rechecks under the mutex after each wake-up, so the batch is taken whole or not at all.
        released_.wait(guard, free);
        --waiting_;
    }
    for (const DataLock* l : locks)
        if (l)
            held_.push_back(l->clone());
}

int DataLockRegistry::waitingCount() {
    std::lock_guard guard(mutex_);
    return waiting_;
}

void DataLockRegistry::releaseLocksInConflict(const DataLock& lock) {
    {
        std::lock_guard guard(mutex_);
        held_.erase(std::remove_if(held_.begin(), held_.end(),
                                   [&](const auto& h) { return h->conflicts(lock); }),
                    held_.end());
    }
    released_.notify_all();
}
