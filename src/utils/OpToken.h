#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

/// Runs the main window's operations that must not overlap (loading, saving, new project) one at
/// a time, in the order they were asked for.
///
/// An operation is a callable taking one `OpToken::Lease` by value. It counts as running while
/// its lease exists: it may finish within its call, or move the lease into a worker thread, which
/// keeps the token busy until the worker drops it. Operations always run on the GUI thread, and
/// only from the top of its main loop (see `MainLoopGate`): waiting ones start by call-after once
/// the running one's lease is released, never inside that release, and while a modal dialog, a
/// pseudo-modal wait, a drag or a yield runs they wait until it has ended.
///
/// The state that leases and posted dispatches refer to outlives the token as long as they do;
/// a dispatch posted for a token that is gone, or a lease released after it, does nothing.
class OpToken {
public:
    struct State;

    /// The running operation's hold on the token. Move-only; destroying (or `release`-ing) a
    /// lease that still holds the token frees it and starts the next waiting operation. Any
    /// thread.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : state_(std::move(other.state_)) {}
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

        /// Frees the token now; a second call, or a call on a moved-from lease, does nothing.
        void release() noexcept;
        /// True while this lease holds the token.
        bool holds() const noexcept { return static_cast<bool>(state_); }

    private:
        friend class OpToken;
        explicit Lease(std::shared_ptr<State> state) noexcept : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    OpToken();
    /// Drops the waiting operations without running them. A running operation keeps its lease.
    ~OpToken();
    OpToken(const OpToken&) = delete;
    OpToken& operator=(const OpToken&) = delete;

    /// GUI thread. When the token is free and no nested wait runs, runs `operation` at once,
    /// within this call, and returns true; an exception it throws reaches the caller and leaves
    /// the token free. When the token is busy or a nested wait runs: with `queueWhenBusy` the
    /// operation waits for its turn (false is returned, it runs later from the main loop);
    /// without it, nothing is queued and false is returned.
    template <typename Operation>
    bool startOrDeferWithLease(Operation operation, bool queueWhenBusy = true);

    /// Destroys every waiting operation without running it. The running one is not affected.
    /// Any thread.
    void cancelPending();

    /// True from the start of an operation until its lease is released. Any thread.
    bool isBusy() const;

    /// The number of waiting operations. Any thread.
    std::size_t pendingCount() const;

    /// A waiting operation, type-erased so that move-only callables can wait too.
    struct Job {
        virtual ~Job() = default;
        virtual void run(Lease lease) = 0;
    };

    struct State {
        std::atomic<bool> busy{false};
        // True while a dispatch of the queue runs or is posted to the GUI thread.
        std::atomic<bool> dispatchScheduled{false};
        mutable std::mutex mutex; // guards queue, nothing else; never held while a job runs
        std::deque<std::unique_ptr<Job>> queue;
    };

private:
    template <typename Operation> struct TypedJob : Job {
        explicit TypedJob(Operation&& op) : operation(std::move(op)) {}
        void run(Lease lease) override { operation(std::move(lease)); }
        Operation operation;
    };

    bool tryAcquire();
    static bool gateOpen();
    void enqueue(std::unique_ptr<Job> job);

    // Runs the queue on the GUI thread now, or posts that to it; at most one at a time.
    static void schedule_dispatch_(const std::shared_ptr<State>& state);
    // GUI thread: starts waiting operations while the token is free.
    static void dispatch_from_ui_(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

template <typename Operation>
bool OpToken::startOrDeferWithLease(Operation operation, bool queueWhenBusy) {
    if (gateOpen() && tryAcquire()) {
        Lease lease(state_);
        operation(std::move(lease));
        return true; // a lease the operation left behind is released here
    }
    if (queueWhenBusy)
        enqueue(std::make_unique<TypedJob<Operation>>(std::move(operation)));
    return false;
}
