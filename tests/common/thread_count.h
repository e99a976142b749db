#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

namespace katest {

/// Under ThreadSanitizer the process gets a thread of the sanitizer's own together with its first
/// thread: one thread is started and joined before anything is counted, so that every count of a
/// test holds it, also in a process that runs only that test.
inline void startSanitizerThreads() {
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
}

/// Number of threads of this process.
inline int threadCount() {
    startSanitizerThreads();
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

/// Whether the process is back to `threads` threads within a few seconds: a joined thread may
/// leave the system's list a moment after the join returned.
inline bool threadsBackTo(int threads) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (threadCount() > threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return threadCount() == threads;
}

} // namespace katest
