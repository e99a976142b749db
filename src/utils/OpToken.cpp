#include "utils/OpToken.h"

#include "utils/MainLoopGate.h"
#include "utils/SafeCallAfter.h"

#include <wx/log.h>

#include <exception>

namespace {

// A dispatch posted to the GUI thread. It holds the state weakly: a token gone by then is left
// alone. A dispatch that never runs (the event loop ended first) gives the scheduling back, so
// a later release can schedule again.
struct PostedDispatch : callafter_detail::Work {
    explicit PostedDispatch(std::weak_ptr<OpToken::State> s,
                            void (*dispatch)(const std::shared_ptr<OpToken::State>&))
        : state(std::move(s)), dispatchFn(dispatch) {}
    ~PostedDispatch() override {
        if (ran)
            return;
        if (auto alive = state.lock())
            alive->dispatchScheduled = false;
    }
    void run() override {
        ran = true;
        if (auto alive = state.lock())
            dispatchFn(alive);
    }
    std::weak_ptr<OpToken::State> state;
    void (*dispatchFn)(const std::shared_ptr<OpToken::State>&);
    bool ran = false;
};

} // namespace

OpToken::Lease& OpToken::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

void OpToken::Lease::release() noexcept {
    std::shared_ptr<State> state = std::move(state_);
    if (!state)
        return;
    // Exactly one release of a running operation finds the flag set.
    if (state->busy.exchange(false))
        schedule_dispatch_(state);
}

OpToken::OpToken() : state_(std::make_shared<State>()) {}

OpToken::~OpToken() {
    cancelPending();
}

void OpToken::cancelPending() {
    std::deque<std::unique_ptr<Job>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->queue);
    }
    // The operations are destroyed outside the lock: their destructors may do anything.
}

bool OpToken::isBusy() const {
    return state_->busy.load();
}

std::size_t OpToken::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
}

bool OpToken::gateOpen() {
    return MainLoopGate::isOpen();
}

bool OpToken::tryAcquire() {
    bool expected = false;
    return state_->busy.compare_exchange_strong(expected, true);
}

void OpToken::enqueue(std::unique_ptr<Job> job) {
    {
        std::lock_guard lock(state_->mutex);
        state_->queue.push_back(std::move(job));
    }
    schedule_dispatch_(state_);
}

void OpToken::schedule_dispatch_(const std::shared_ptr<State>& state) {
    bool expected = false;
    if (!state->dispatchScheduled.compare_exchange_strong(expected, true))
        return; // one is running or posted already
    // The waiting operations start from the main loop, never inside the call that freed the
    // token: that call may run in a modal dialog's loop or go on with the objects of before.
    if (callafter_detail::post(
            std::make_unique<PostedDispatch>(std::weak_ptr<State>(state), &dispatch_from_ui_)))
        return;
    // Without an event loop nothing can be posted: on the GUI thread the queue is looked at
    // now (it waits there while a nested wait runs); elsewhere the waiting operations stay
    // queued and the next release on the GUI thread starts them.
    if (callafter_detail::onGuiThread()) {
        dispatch_from_ui_(state);
        return;
    }
    state->dispatchScheduled = false;
}

void OpToken::dispatch_from_ui_(const std::shared_ptr<State>& state) {
    if (!MainLoopGate::isOpen()) {
        // A nested wait runs: the queue is looked at again once the loop is back at its top.
        state->dispatchScheduled = false;
        MainLoopGate::runAtTop([weak = std::weak_ptr<State>(state)] {
            if (auto alive = weak.lock())
                schedule_dispatch_(alive);
        });
        return;
    }
    while (!state->busy.load()) {
        std::unique_ptr<Job> job;
        {
            std::lock_guard lock(state->mutex);
            if (state->queue.empty())
                break;
            job = std::move(state->queue.front());
            state->queue.pop_front();
        }
        bool expected = false;
        if (!state->busy.compare_exchange_strong(expected, true)) {
            // Another operation started meanwhile: this one keeps its place.
            std::lock_guard lock(state->mutex);
            state->queue.push_front(std::move(job));
            break;
        }
        // The lease given to the job frees the token when the job lets it go, also while an
        // exception unwinds; a lease the job handed to a worker keeps the token busy, so the
        // flag is not cleared here.
        try {
            job->run(Lease(state));
        } catch (const std::exception& e) {
            wxLogError("OpToken job failed with exception: %s", e.what());
        } catch (...) {
            wxLogError("OpToken job failed with unknown exception");
        }
        job.reset();
    }
    state->dispatchScheduled = false;
    // A lease released on another thread after the loop looked at the flag found the dispatch
    // still scheduled and posted nothing: look again now that the scheduling is given back.
    bool waiting = false;
    {
        std::lock_guard lock(state->mutex);
        waiting = !state->queue.empty();
    }
    if (waiting && !state->busy.load())
        schedule_dispatch_(state);
}
