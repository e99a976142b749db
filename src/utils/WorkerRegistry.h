#pragma once

#include "utils/SafeThread.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/// A worker thread kept until it is joined, with the flag its body sets as its last act (null for
/// one kept until its owner's end).
struct KeptWorker {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> ended;
};

/// Moves the threads of the workers whose flag is set out of `workers`: they have left their
/// bodies, so a join (outside the owner's locks) lasts at most their return. The running ones
/// stay.
std::vector<std::thread> takeEndedWorkers(std::vector<KeptWorker>& workers);

/// The workers of one kind of background job, kept so that the program's end can wait for them:
/// each start first joins the workers that have ended, never a running one. Thread-safe; the
/// one registry of a kind lives as long as the process (a worker may end during static
/// destruction).
class WorkerRegistry {
public:
    /// Runs `work` on a new thread named `name` (SafeThread::create), counted as ended on every
    /// way out of it, also when it throws.
    template <typename F> void start(std::string name, F work) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread =
            SafeThread::create(std::move(name), [work = std::move(work), ended]() mutable {
                struct Done {
                    std::atomic<bool>& flag;
                    ~Done() { flag.store(true); }
                } marker{*ended};
                work();
            });
        std::vector<std::thread> done;
        {
            std::lock_guard lock(mutex);
            done = takeEndedWorkers(workers);
            workers.push_back(KeptWorker{std::move(thread), std::move(ended)});
        }
        for (std::thread& worker : done)
            joinOrDetach(worker);
    }

    /// The workers that have not ended yet.
    std::size_t running() const;

    /// Joins every worker until `until` at the latest (see joinWithin, `what` naming them).
    bool joinAll(std::chrono::steady_clock::time_point until, const std::string& what);

private:
    mutable std::mutex mutex;
    std::vector<KeptWorker> workers;
};
