#pragma once

#include <wx/event.h>
#include <wx/weakref.h>

#include <memory>
#include <utility>

/// The GUI thread's side of call-after: work from any thread is queued on one long-lived event
/// handler (the application object, which outlives every window) and run when the GUI thread
/// processes its pending events.
///
/// The application calls `start` with itself when its event loop begins and `stop` when the
/// loop ends; work posted outside that span is dropped, and work still queued at `stop` never
/// runs. Tests stand in a console application and pump its pending events.
class CallAfterDispatcher {
public:
    /// GUI thread. `handler` must stay alive until `stop`.
    static void start(wxEvtHandler& handler);
    /// GUI thread. Pending work is dropped when it comes up.
    static void stop();
    /// Any thread.
    static bool isRunning();
};

namespace callafter_detail {

struct Work {
    virtual ~Work() = default;
    virtual void run() = 0;
};

/// Queues `work` for the GUI thread. Returns false (and destroys `work` on the calling thread)
/// when the dispatcher is not running. Work posted with `evenAfterStop` runs even after `stop`
/// as long as the handler still processes events (used for releasing GUI-thread state).
bool post(std::unique_ptr<Work> work, bool evenAfterStop = false);

bool onGuiThread();

/// Runs `release` on the GUI thread: at once when called there, else queued. When nothing can be
/// queued any more (the loop has ended), the state is deliberately leaked rather than released
/// on the wrong thread.
void releaseOnGuiThread(std::unique_ptr<Work> release);

/// Logs that a weak reference was handed to SafeCallAfter off the GUI thread.
void reportWeakRefOffGuiThread();

template <typename T> struct TargetState {
    explicit TargetState(T* target) : ref(target) {}
    wxWeakRef<T> ref; // read, written and destroyed on the GUI thread only
};

template <typename T> struct ReleaseState : Work {
    explicit ReleaseState(TargetState<T>* s) : state(s) {}
    void run() override { delete state; }
    TargetState<T>* state;
};

} // namespace callafter_detail

/// A handle to a call-after target that worker threads may hold, copy and drop freely.
///
/// Created on the GUI thread from the target (a wxEvtHandler such as a window). It holds the
/// target's weak reference inside a state that only the GUI thread ever touches: the reference is
/// tested when the work runs there, and the state is released there, so a target destroyed at
/// any moment is simply never called.
template <typename T> class CallAfterTarget {
public:
    CallAfterTarget() = default;
    /// GUI thread only.
    explicit CallAfterTarget(T* target)
        : state_(target ? new callafter_detail::TargetState<T>(target) : nullptr,
                 [](callafter_detail::TargetState<T>* s) {
                     callafter_detail::releaseOnGuiThread(
                         std::make_unique<callafter_detail::ReleaseState<T>>(s));
                 }) {}

    bool empty() const { return !state_; }

private:
    template <typename U, typename F> friend void SafeCallAfter(const CallAfterTarget<U>&, F);
    std::shared_ptr<callafter_detail::TargetState<T>> state_;
};

namespace callafter_detail {

template <typename T, typename F> struct CallWork : Work {
    CallWork(std::shared_ptr<TargetState<T>> s, F f) : state(std::move(s)), fn(std::move(f)) {}
    void run() override {
        if (T* target = state->ref.get())
            fn(*target);
    }
    std::shared_ptr<TargetState<T>> state;
    F fn;
};

} // namespace callafter_detail

/// Hands `callable` to the GUI thread, which calls it with the target (a reference) if the target
/// still exists then. Any thread. Nothing happens when the target is gone, or when no event loop
/// runs (before start-up's loop, after it ended). An exception escaping the callable is logged
/// with a stack trace and swallowed; the remaining queued work still runs. The caller cannot
/// learn whether the work ran.
template <typename T, typename F> void SafeCallAfter(const CallAfterTarget<T>& target, F callable) {
    if (target.empty() || !CallAfterDispatcher::isRunning())
        return;
    callafter_detail::post(
        std::make_unique<callafter_detail::CallWork<T, F>>(target.state_, std::move(callable)));
}

/// The same for a weak reference. GUI thread only: a wxWeakRef must not be touched by another
/// thread (the target may die at that moment). Workers take a CallAfterTarget made on the GUI
/// thread instead; a call from another thread is logged and dropped.
template <typename T, typename F> void SafeCallAfter(const wxWeakRef<T>& target, F callable) {
    if (!callafter_detail::onGuiThread()) {
        callafter_detail::reportWeakRefOffGuiThread();
        return;
    }
    if (!target)
        return;
    SafeCallAfter(CallAfterTarget<T>(target.get()), std::move(callable));
}
