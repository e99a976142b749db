#pragma once

#include "utils/SafeThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

/// Runs numbered jobs (0 to count - 1) on a bounded set of worker threads and hands their
/// results back in job order, for work that must come out in order but may be done in any.
///
/// At most `window` jobs past the last result taken are started or held, so memory stays
/// bounded however many jobs there are. A job that raises stops the start of further jobs; `next`
/// rethrows its exception when it reaches a result that will not come. The destructor stops the
/// workers and joins them, also when the owner leaves by an exception: no worker outlives the
/// object. Jobs run on the workers, which are started through SafeThread; `next` and the
/// destructor belong to the owning thread.
template <typename Result> class OrderedJobs {
public:
    /// `workers` 0 means as many as the machine has cores; never more than there are jobs.
    /// Raises std::system_error when no worker could be started.
    OrderedJobs(std::size_t count, std::function<Result(std::size_t)> job, unsigned workers,
                std::size_t window, const char* name = "Worker")
        : job_(std::move(job)), slots_(count), window_(std::max<std::size_t>(window, 1)) {
        if (workers == 0)
            workers = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t wanted = std::min<std::size_t>(workers, count);
        try {
            for (std::size_t i = 0; i < wanted; ++i)
                threads_.push_back(SafeThread::create(name, &OrderedJobs::work, this));
        } catch (...) {
            if (threads_.empty() && wanted > 0) {
                stop();
                throw;
            }
            // Fewer workers than asked for still do every job.
        }
    }
    ~OrderedJobs() { stop(); }
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    /// Whether results remain to be taken.
    bool hasNext() const { return taken_ < slots_.size(); }

    /// Waits for the next result in order and hands it over; rethrows the exception of a job
    /// that failed. Raises std::logic_error past the last job.
    Result next() {
        if (!hasNext())
            throw std::logic_error("No job is left");
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[taken_];
        resultReady_.wait(lock, [&] { return slot.done || failure_; });
        if (!slot.done)
            std::rethrow_exception(failure_);
        if (slot.error)
            std::rethrow_exception(slot.error);
        Result result = std::move(*slot.result);
        slot.result.reset();
        ++taken_;
        // One more job may start now; a worker that is busy takes it on when it is done.
        const bool startable = started_ < slots_.size();
        lock.unlock();
        if (startable)
            workAvailable_.notify_one();
        return result;
    }

private:
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };

    // Each wake-up goes to the one thread that can act on it (the owner when the result it
    // waits for is there, one worker when the window moves on): with many small jobs, waking
    // every thread on every change cost more processor time than the jobs.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workAvailable_.wait(lock, [&] {
                return stopping_ || failure_ || started_ >= slots_.size() ||
                       started_ < taken_ + window_;
            });
            if (stopping_ || failure_ || started_ >= slots_.size())
                return;
            const std::size_t index = started_++;
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(job_(index));
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            Slot& slot = slots_[index];
            slot.result = std::move(result);
            slot.error = error;
            slot.done = true;
            const bool failed = error && !failure_;
            if (failed)
                failure_ = error;
            if (failed) {
                // Every worker ends, and the owner learns of it whatever it waits for.
                workAvailable_.notify_all();
                resultReady_.notify_one();
            } else if (index == taken_) {
                resultReady_.notify_one();
            }
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workAvailable_.notify_all();
        for (auto& thread : threads_)
            if (thread.joinable())
                thread.join();
        threads_.clear();
    }

    std::function<Result(std::size_t)> job_;
    std::vector<Slot> slots_;
    const std::size_t window_;
    std::size_t started_ = 0; // jobs handed to a worker
    std::size_t taken_ = 0;   // results handed over by next
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable workAvailable_; // workers wait here
    std::condition_variable resultReady_;   // the owner waits here
    std::vector<std::thread> threads_;
};
