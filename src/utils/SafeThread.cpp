/*
 * Gives threads a per-thread name and a process-wide start hook, logs caught exceptions and ends
 * threads without letting one wait for itself. The bounded join hands its threads to a helper
 * thread and waits on a shared counter until all are joined or the deadline passes. After the
 * deadline the helper runs on, so whatever it touches must outlive the call.
 */
#include "utils/SafeThread.h"

#include "utils/LogManager.h"
#include "utils/StackTrace.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Holds only a pointer, so the text must stay valid for as long as the name may be read.
thread_local const char* gThreadName = "(unnamed)";

namespace {
std::atomic<void (*)()> startHook{nullptr};
} // namespace

void SafeThread::setThreadStartHook(void (*hook)()) {
    startHook = hook;
}

void (*SafeThread::threadStartHook())() {
    return startHook.load();
}

std::string caughtExceptionHeader(const char* threadName, const std::exception* e) {
    std::string header = e ? "C++ exception in thread '" : "Unknown exception in thread '";
    header += threadName ? threadName : "(unnamed)";
    header += '\'';
    if (e) {
        header += ": ";
        header += e->what();
    }
    header += "\nStack trace: \n\n";
    return header;
}

void logCaughtException(const std::string& header) noexcept {
    try {
        LogManager::getInstance().log(StackTraceUtils::captureStackTrace(header).toString());
    } catch (...) {
        // Nothing is left to report to; the thread goes on regardless.
    }
}

void joinOrDetach(std::thread& thread) {
    if (!thread.joinable())
        return;
    // A thread waiting for its own end would never finish, so it gives up its handle instead.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

bool joinWithin(std::vector<std::thread> threads, std::chrono::steady_clock::time_point until,
                const std::string& what) {
    // Leaves only threads the joiner can wait for, so that count can reach total.
    std::erase_if(threads, [](std::thread& thread) {
        if (thread.joinable() && thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
            return true;
        }
        return !thread.joinable();
    });
    if (threads.empty())
        return true;
    // The joins run on a thread of their own, so that waiting for them has a bound.
    struct Joined {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t count = 0;
    };
    // Shared ownership keeps the mutex and counter alive for the joiner when a timeout ends this
    // call first.
    auto joined = std::make_shared<Joined>();
    // Read before the capture below moves the vector away.
    const std::size_t total = threads.size();
    std::thread joiner([threads = std::move(threads), joined]() mutable {
        for (std::thread& thread : threads) {
            thread.join();
            std::lock_guard lock(joined->mutex);
            ++joined->count;
            joined->done.notify_all();
        }
    });
    std::unique_lock lock(joined->mutex);
    if (joined->done.wait_until(lock, until, [&] { return joined->count == total; })) {
        lock.unlock();
        joiner.join();
        return true;
    }
    const std::size_t left = total - joined->count;
    lock.unlock();
    // Destroying a std::thread that is still joinable terminates the program, so the handle is
    // released first.
    joiner.detach();
    LogManager::getInstance().log("Abandoned " + std::to_string(left) + " of " +
                                  std::to_string(total) + " " + what +
                                  " still running at their time limit");
    return false;
}
