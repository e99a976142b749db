#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/// A fixed number of worker slots, each running at most one task at a time on a thread of its
/// own; every thread is joined, never detached. Any thread may start tasks.
class JoinedWorkers {
public:
    static constexpr std::size_t SLOTS = 3;

    JoinedWorkers() = default;
    ~JoinedWorkers();
    JoinedWorkers(const JoinedWorkers&) = delete;
    JoinedWorkers& operator=(const JoinedWorkers&) = delete;

    /// Runs `task` on a new thread named `name` in the slot, after joining the slot's finished
    /// thread. Dropped (false) while the slot's task runs or after `stopAndJoinAll`; throws
    /// std::out_of_range for a slot beyond the last and std::system_error when no thread can be
    /// started. Exceptions escaping the task are logged by the thread.
    bool start(std::size_t slot, const std::string& name, std::function<void()> task);
    /// Starts nothing from now on and joins every thread; a thread still running at `until` is
    /// abandoned with a log line (see `joinWithin`). Not from a worker of this object.
    void stopAndJoinAll(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

private:
    struct Slot {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
    };
    std::mutex startMutex;
    std::mutex joinMutex;
    bool stopped = false;
    std::array<Slot, SLOTS> slots;
};
