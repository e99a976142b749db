#pragma once

// What the GUI benchmarks share: the clock and its milliseconds, waiting on a condition while
// the toolkit's events are processed, one paint of an editor into a memory DC, and the
// percentiles and counters of a series of measurements.

#include "editor/Editor.h"
#include "gui/DrawingSupport.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace guibench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

/// Processes the toolkit's events until the condition holds, five seconds at the most; returns
/// the condition's last value.
template <typename F> bool waitUntil(F condition) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    bool holds = condition();
    while (!holds && Clock::now() < end) {
        wxTheApp->Yield(true);
        holds = condition();
    }
    return holds;
}

/// Processes the toolkit's pending events the given number of times.
inline void pump(int times) {
    for (int i = 0; i < times; ++i)
        wxTheApp->Yield(true);
}

/// Dispatches the toolkit's pending events, then the queued ones.
inline void dispatchPending() {
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

/// One paint of the editor's visible part into the DC.
inline void paint(Editor& editor, wxMemoryDC& dc) {
    DrawingSupportContext context;
    context.dc = &dc;
    editor.setDrawingContext(&context);
    editor.draw();
    editor.setDrawingContext(nullptr);
}

/// The value at the fraction `p` of the sorted values (the nearest rank; 0.5 is the median);
/// not a number when there are none.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size() - 1) + 0.5));
    return values[index];
}

inline double median(const std::vector<double>& values) {
    return percentile(values, 0.5);
}

/// The counters `<prefix>_median_ms`, one `<prefix>_pNN_ms` for each further percentile given
/// (0.95, 0.99) and `<prefix>_max_ms`.
inline void report(benchmark::State& state, const std::string& prefix,
                   const std::vector<double>& values, std::initializer_list<int> percentiles = {}) {
    state.counters[prefix + "_median_ms"] = median(values);
    for (int p : percentiles)
        state.counters[prefix + "_p" + std::to_string(p) + "_ms"] = percentile(values, p / 100.0);
    state.counters[prefix + "_max_ms"] = values.empty()
                                             ? std::numeric_limits<double>::quiet_NaN()
                                             : *std::max_element(values.begin(), values.end());
}

} // namespace guibench
