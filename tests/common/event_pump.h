#pragma once

#include "common/test_env.h"

#include <wx/app.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace katest {

/// Runs the toolkit's pending events until `condition` holds or `timeoutMs` passed; returns the
/// condition's last value. The default time-out allows for a machine running many tests under
/// a sanitizer at once; a condition that holds ends the wait at once.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        wxTheApp->ProcessPendingEvents();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

/// Processes every event pending now.
inline void pumpPending() {
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

/// Names of the threads of this process, for failure messages.
inline std::string threadNames() {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        names += readFile(entry.path() / "comm");
    return names;
}

} // namespace katest
