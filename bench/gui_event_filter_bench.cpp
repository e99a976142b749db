// The application's event filter runs for every event the toolkit dispatches. Measures a paint
// event (the most frequent kind) and a timer event, with a main window
// whose lock is not held, and counts heap allocations per call (the filter must make none).
// Key-down and motion events are measured with no catcher, with 100 catchers of other event
// types, and with 100 catchers of their own type that let them pass (the dispatch to catchers
// must not allocate either). Runs without a display: no window is created.
#include "gui/GlobalEventFilter.h"
#include "gui/GlobalEventManager.h"

#include <benchmark/benchmark.h>
#include <wx/event.h>
#include <wx/timer.h> // wxEVT_TIMER

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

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

/// A catcher that lets every event pass, as most catchers do for most events.
class PassingCatcher : public GlobalEventCatcher {
public:
    bool handleEvent(wxEvent&) override {
        benchmark::DoNotOptimize(++seen);
        return true;
    }
    long seen = 0;
};

constexpr int CATCHERS = 100;

/// Registers CATCHERS catchers for the type while it lives.
class Catchers {
public:
    explicit Catchers(wxEventType type) {
        for (int i = 0; i < CATCHERS; ++i) {
            catchers.push_back(std::make_unique<PassingCatcher>());
            GlobalEventManager::registerCatcher(catchers.back().get(), static_cast<int>(type));
        }
    }

private:
    std::vector<std::unique_ptr<PassingCatcher>> catchers;
};

/// range(0): 0 no catcher, 1 CATCHERS catchers of other types, 2 CATCHERS of the event's type.
void runWithCatchers(benchmark::State& state, wxEvent& event) {
    std::unique_ptr<Catchers> catchers;
    if (state.range(0) == 1)
        catchers = std::make_unique<Catchers>(wxEVT_LEFT_DOWN);
    else if (state.range(0) == 2)
        catchers = std::make_unique<Catchers>(event.GetEventType());
    runFilter(state, event);
}

void BM_FilterKeyDown(benchmark::State& state) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = 'A';
    runWithCatchers(state, event);
}
BENCHMARK(BM_FilterKeyDown)->ArgName("catchers_none_other_own")->Arg(0)->Arg(1)->Arg(2);

void BM_FilterMotion(benchmark::State& state) {
    wxMouseEvent event(wxEVT_MOTION);
    runWithCatchers(state, event);
}
BENCHMARK(BM_FilterMotion)->ArgName("catchers_none_other_own")->Arg(0)->Arg(1)->Arg(2);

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
