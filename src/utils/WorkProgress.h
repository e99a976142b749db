#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>

/// The progress of one long piece of work (an export or a save on a worker, a project's load or
/// a text import on the GUI thread), and the request to stop it. The work reports its steps and
/// checks for a stop between them; any other thread reads the progress and asks it to stop. All
/// members may be called from any thread.
///
/// The work that runs with a progress installs it on its thread (`Scope`); code deep inside it
/// (the exporters' loops, the final replacement of a target file) reaches it through `current`
/// without every function in between passing it on. Without an installed progress the static
/// helpers do nothing, so the same code runs unchanged in tools and tests.
class WorkProgress {
public:
    /// Raised inside the work once a stop was asked for; the work unwinds through it like
    /// through any failure (temporary files removed, the target left as it was).
    class Stopped : public std::runtime_error {
    public:
        Stopped() : std::runtime_error("The work was stopped") {}
    };

    /// Installs the progress as the current thread's while it exists; nestable (the inner one
    /// wins until it goes).
    class Scope {
    public:
        explicit Scope(WorkProgress& progress);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WorkProgress* previous_;
    };

    /// Called on the worker by every `step` with its count, before the stop is checked; set
    /// before the work starts (tests stop the work or hold it at a chosen step).
    std::function<void(std::size_t done)> onStep;

    /// The number of steps the work has; 0 (the default) means not known.
    void setTotal(std::size_t total) { total_.store(total); }
    /// Records `done` steps of the total as finished (never lowers the count) and raises
    /// `Stopped` when a stop was asked for.
    void step(std::size_t done);
    /// Raises `Stopped` when a stop was asked for.
    void checkStop() const;

    /// Asks the work to stop at its next check.
    void requestStop() { stop_.store(true); }
    bool stopRequested() const { return stop_.load(); }

    /// The finished share in percent, 0 to 100; 0 while the total is not known.
    int percent() const;
    std::size_t done() const { return done_.load(); }
    std::size_t total() const { return total_.load(); }

    /// The progress installed on this thread, or null.
    static WorkProgress* current();
    /// `setTotal`, `step` and `checkStop` on the current thread's progress; nothing without one.
    static void setCurrentTotal(std::size_t total);
    static void stepCurrent(std::size_t done);
    static void checkCurrentStop();
    /// `done` of `total` steps of one phase of the current thread's work that covers the steps
    /// `from` to `to` of the whole (`to` reached when the phase is done; nothing for a total of
    /// 0). Lets each phase count in its own units.
    static void stepCurrentWithin(std::size_t from, std::size_t to, std::size_t done,
                                  std::size_t total);

private:
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> stop_{false};
};
