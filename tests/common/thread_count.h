#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace katest {

/// The kernel's own count of this process's threads. Reading the thread folder instead can miss
/// an entry while another thread starts or ends during the listing, and a count that comes out
/// too low ends a wait too early.
inline int listedThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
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
    int counted = threadCount();
    while (counted > threads && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        counted = threadCount();
    }
    return counted <= threads;
}

} // namespace katest
