#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace katest {

inline int listedThreads() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

/// Under ThreadSanitizer the process gets a thread of the sanitizer's own together with its first
/// thread: one thread is started and joined before anything is counted, so that every count of a
/// test holds it, also in a process that runs only that test. The joined thread itself is waited
/// out of the system's list, so that it never inflates a test's first count.
inline void startSanitizerThreads() {
    static const bool started = [] {
        pid_t tid = 0;
        std::thread([&tid] { tid = gettid(); }).join();
        const std::filesystem::path listed = "/proc/self/task/" + std::to_string(tid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::filesystem::exists(listed) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return true;
    }();
    (void)started;
}

/// Number of threads of this process.
inline int threadCount() {
    startSanitizerThreads();
    return listedThreads();
}

/// Whether the process is back to at most `threads` threads within a few seconds: a joined thread
/// may leave the system's list a moment after the join returned. A baseline counted just after a
/// join can therefore hold a thread that is already gone, so fewer threads than the baseline pass.
inline bool threadsBackTo(int threads) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (threadCount() > threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return threadCount() <= threads;
}

} // namespace katest
