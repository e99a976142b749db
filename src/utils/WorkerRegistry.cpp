/*
 * Moves threads out of the kept list under the lock and leaves the waiting to code that runs after
 * it is released, so running() and start() are not held up by a join.
 */
#include "utils/WorkerRegistry.h"

#include <algorithm>

std::vector<std::thread> takeEndedWorkers(std::vector<KeptWorker>& workers) {
    std::vector<std::thread> ended;
    std::erase_if(workers, [&ended](KeptWorker& worker) {
        // A null flag counts as still running, so such a worker stays in the list until joinAll
        // takes it.
        if (!worker.ended || !worker.ended->load())
            return false;
        ended.push_back(std::move(worker.thread));
        return true;
    });
    return ended;
}

std::size_t WorkerRegistry::running() const {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(workers.begin(), workers.end(), [](const KeptWorker& worker) {
            return !worker.ended || !worker.ended->load();
        }));
}

bool WorkerRegistry::joinAll(std::chrono::steady_clock::time_point until, const std::string& what) {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex);
        for (KeptWorker& worker : workers)
            threads.push_back(std::move(worker.thread));
        workers.clear();
    }
    return joinWithin(std::move(threads), until, what);
}
