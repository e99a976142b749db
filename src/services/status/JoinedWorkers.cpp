/*
 * Runs tasks on one thread per slot and collects the threads at shutdown. Slots and the stop flag
 * are guarded by `startMutex`, while the busy flag is atomic because a worker clears it without
 * that lock. A finished thread stays joinable until the next start in its slot or the stop joins
 * it.
 */
#include "services/status/JoinedWorkers.h"

#include "utils/SafeThread.h"

#include <stdexcept>
#include <utility>
#include <vector>

JoinedWorkers::~JoinedWorkers() {
    stopAndJoinAll();
}

bool JoinedWorkers::start(std::size_t slot, const std::string& name, std::function<void()> task) {
    if (slot >= SLOTS)
        throw std::out_of_range("JoinedWorkers: no worker slot " + std::to_string(slot));
    std::lock_guard lock(startMutex);
    Slot& target = slots[slot];
    if (stopped || target.busy->load())
        return false;
    // Assigning to a joinable std::thread would terminate the program. The busy flag is already
    // false, so this wait is short.
    if (target.thread.joinable())
        target.thread.join();
    *target.busy = true;
    try {
        // The flag is shared with the thread: a thread abandoned at a shutdown's bound may end
        // after this object is gone.
        target.thread = SafeThread::create(name, [busy = target.busy, work = std::move(task)] {
            // Clears the flag in a destructor, so a throwing task frees its slot too.
            struct Done {
                std::shared_ptr<std::atomic<bool>> busy;
                ~Done() { *busy = false; }
            } done{busy};
            work();
        });
    } catch (...) {
        *target.busy = false;
        throw;
    }
    return true;
}

void JoinedWorkers::stopAndJoinAll(std::chrono::steady_clock::time_point until) {
    // Makes a second caller wait until the first has finished joining.
    std::lock_guard joinLock(joinMutex);
    std::vector<std::thread> threads;
    {
        // Threads are moved out under the lock and joined without it, so a concurrent `start`
        // returns false instead of blocking.
        std::lock_guard lock(startMutex);
        stopped = true;
        for (Slot& slot : slots)
            if (slot.thread.joinable())
                threads.push_back(std::move(slot.thread));
    }
    if (until != std::chrono::steady_clock::time_point::max()) {
        joinWithin(std::move(threads), until, "service-status checks");
        return;
    }
    for (std::thread& thread : threads)
        thread.join();
}
