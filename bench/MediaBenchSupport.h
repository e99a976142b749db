#pragma once

// Timing helpers of the media benchmarks: durations, percentiles, and waiting on a condition
// while the toolkit's events are processed.

#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace mediabench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

/// The value below which the fraction `p` of the values lies (0 for none).
inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(std::ceil(p * values.size())) - 1);
    return values[index];
}

/// Processes the pending events (with `paints`, also the toolkit's paints and input) until the
/// condition holds or the time passed; returns the condition's last value.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs, bool paints = false) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        if (paints)
            wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

} // namespace mediabench
