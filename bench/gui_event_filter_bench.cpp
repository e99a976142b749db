// The application's event filter runs for every event the toolkit dispatches. Measures a paint
// event (the most frequent kind) and a timer event, with a main window
// whose lock is not held, and counts heap allocations per call (the filter must make none).
// Runs without a display: no window is created.
#include "gui/GlobalEventFilter.h"

#include <benchmark/benchmark.h>
#include <wx/event.h>
#include <wx/timer.h> // wxEVT_TIMER

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};

/// A main window whose lock is not held, as while the user works.
class UnlockedGate : public MainWindowLockGate {
public:
    bool isLocked() const override { return false; }
    bool blockEventsFor(const wxWindow*) const override { return false; }
    wxWindow* getLockException() const override { return nullptr; }
};

void runFilter(benchmark::State& state, wxEvent& event) {
    UnlockedGate gate;
    GlobalEventFilter filter;
    filter.setMainWindowLock(&gate);
    filter.setHotkeyHandler([](wxKeyEvent&) { return false; });
    const long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.filterEvent(event));
    state.counters["allocations_per_call"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

/// An event of a given type (the toolkit makes real paint and timer events only for its windows
/// and running timers; the filter looks at the type alone).
class TypedEvent : public wxEvent {
public:
    explicit TypedEvent(wxEventType type) : wxEvent(0, type) {}
    wxEvent* Clone() const override { return new TypedEvent(*this); }
};

void BM_FilterPaintEvent(benchmark::State& state) {
    TypedEvent event(wxEVT_PAINT);
    runFilter(state, event);
}
BENCHMARK(BM_FilterPaintEvent);

void BM_FilterTimerEvent(benchmark::State& state) {
    TypedEvent event(wxEVT_TIMER);
    runFilter(state, event);
}
BENCHMARK(BM_FilterTimerEvent);

} // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
