#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

namespace katest {

/// Number of threads of this process.
inline int threadCount() {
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
