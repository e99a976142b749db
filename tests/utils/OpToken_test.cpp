/*
 * Checks that OpToken lets one operation run at a time. An operation is started with a Lease and
 * keeps the token busy for as long as that lease is held; it may move the lease out of its own
 * call, into a local `held` or a worker thread. Operations asked for meanwhile queue up and start
 * from the event loop, once the lease is released and no NestedWait is alive. The tests steer this
 * with pump(), read the outcome from OpTokenRecord, and use Latch to fix the moment at which a
 * worker lets go.
 */
#include "utils/OpToken.h"

#include "utils/MainLoopGate.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"

#include "ThreadTestSupport.h"

#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lease = OpToken::Lease;

// A one-shot signal between threads.
class Latch {
public:
    // The flag changes under the mutex, so a waiter cannot test it, miss the change and then sleep
    // through the notification. It is never reset: a wait() that comes after open() returns at
    // once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Records what happened to an operation: whether it ran, and whether it was destroyed unrun.
struct OpTokenRecord {
    std::vector<std::string> order; // GUI thread only
    // A plain int without a lock: a test that drops operations on a worker has to join that worker
    // before it reads the count.
    int destroyedUnrun = 0;
};

// A move-only operation that notes its name when it runs and its fate when it is destroyed.
struct Named {
    Named(OpTokenRecord& r, std::string n) : record(&r), name(std::move(n)) {}
    // The moved-from object gives up its record, so moves into and out of the queue count nothing
    // and only the last owner reports its fate.
    Named(Named&& other) noexcept
        : record(other.record), name(std::move(other.name)), ran(other.ran),
          owner(std::move(other.owner)) {
        other.record = nullptr;
    }
    ~Named() {
        if (record && !ran)
            ++record->destroyedUnrun;
    }
    // The lease is taken by value and not kept, so it ends with the call and the token becomes
    // free again.
    void operator()(Lease) {
        ran = true;
        record->order.push_back(name);
    }
    OpTokenRecord* record;
    std::string name;
    bool ran = false;
    std::unique_ptr<int> owner = std::make_unique<int>(1); // makes it move-only
};

class OpTokenTest : public katest::CallAfterFixture {
protected:
    // Pumps until `done` holds or about ten seconds passed.
    template <typename F> static bool pumpUntil(F done) {
        // The limit turns a lost operation into a failed expectation instead of a test that hangs.
        // steady_clock does not jump when the system time is changed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            pump();
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(OpTokenTest, IdleTokenRunsAtOnceAndBusyTokenQueuesInOrder) {
    OpToken token;
    OpTokenRecord record;
    std::optional<Lease> held;
    EXPECT_TRUE(token.startOrDeferWithLease([&](Lease lease) {
        record.order.push_back("first");
        // Moving the lease out of the call keeps the token busy after the operation has returned.
        held.emplace(std::move(lease));
    }));
    EXPECT_EQ(record.order, std::vector<std::string>{"first"}); // ran within the call
    EXPECT_TRUE(token.isBusy());

    EXPECT_FALSE(token.startOrDeferWithLease(Named(record, "second")));
    EXPECT_FALSE(token.startOrDeferWithLease(Named(record, "third")));
    // Pumping alone must not start the waiting ones, because the lease is still held.
    pump();
    EXPECT_EQ(record.order.size(), 1u);
    EXPECT_EQ(token.pendingCount(), 2u);

    held.reset(); // released on the GUI thread: the waiting ones start from the loop, not inside
    EXPECT_EQ(record.order.size(), 1u);
    pump();
    EXPECT_EQ(record.order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(token.isBusy());
    EXPECT_EQ(token.pendingCount(), 0u);
    EXPECT_EQ(record.destroyedUnrun, 0);
}

TEST_F(OpTokenTest, WaitingOperationsStartOnlyOnceNoNestedWaitRuns) {
    OpToken token;
    OpTokenRecord record;
    std::optional<Lease> held;
    token.startOrDeferWithLease([&](Lease lease) {
        record.order.push_back("asks");
        // A modal question's loop: an event there asks for another operation.
        MainLoopGate::NestedWait question;
        // CallAfter makes the request arrive as an event inside the pump() below. The operation
        // still has its lease then, so the token is busy and "queued" has to wait.
        wxTheApp->CallAfter([&] { token.startOrDeferWithLease(Named(record, "queued")); });
        pump();
        record.order.push_back("answered");
        held.emplace(std::move(lease));
    });
    EXPECT_EQ(token.pendingCount(), 1u);

    // The lease goes while another box is open (a save's result arriving in an unrelated
    // question's loop): the waiting operation stays waiting until that box has closed.
    {
        MainLoopGate::NestedWait unrelated;
        held.reset();
        pump();
        EXPECT_EQ(record.order, (std::vector<std::string>{"asks", "answered"}));
        EXPECT_EQ(token.pendingCount(), 1u);
    }
    pump();
    EXPECT_EQ(record.order, (std::vector<std::string>{"asks", "answered", "queued"}));

    // A free token asked while a nested wait runs starts nothing inside it either.
    {
        MainLoopGate::NestedWait drag;
        // The token is free here, yet the result is false: it tells whether the operation started
        // within the call, not whether it was queued.
        EXPECT_FALSE(token.startOrDeferWithLease(Named(record, "asked during a drag")));
        // With false as the second argument nothing is queued. This operation is destroyed unrun
        // and is the one that destroyedUnrun counts at the end.
        EXPECT_FALSE(token.startOrDeferWithLease(Named(record, "not queued"), false));
        pump();
    }
    EXPECT_EQ(record.order.back(), "queued");
    pump();
    EXPECT_EQ(record.order.back(), "asked during a drag");
    EXPECT_EQ(record.destroyedUnrun, 1);
    EXPECT_EQ(MainLoopGate::waitingCount(), 0u);
}

TEST_F(OpTokenTest, LeaseInAWorkerKeepsLaterOperationsWaitingUntilItEnds) {
    OpToken token;
    OpTokenRecord record;
    Latch finish;
    std::thread worker;
    token.startOrDeferWithLease([&](Lease lease) {
        // The lease moves into the worker's closure, so the operation returns at once while the
        // token stays busy until the latch opens.
        worker = SafeThread::create("Test::save", [&finish, l = std::move(lease)]() mutable {
            finish.wait();
            l.release();
        });
    });
    std::thread::id ranOn;
    token.startOrDeferWithLease([&](Lease) {
        ranOn = std::this_thread::get_id();
        record.order.push_back("after save");
    });
    pump();
    EXPECT_TRUE(record.order.empty());
    EXPECT_TRUE(token.isBusy());

    finish.open();
    // After the join the release has surely happened, so the next check cannot pass merely because
    // the worker was slow.
    worker.join();
    EXPECT_TRUE(record.order.empty()); // posted to the GUI thread, not run on the worker
    pump();
    EXPECT_EQ(record.order, std::vector<std::string>{"after save"});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(OpTokenTest, CancelPendingDropsTheWaitingOnesOnly) {
    OpToken token;
    OpTokenRecord record;
    std::optional<Lease> held;
    token.startOrDeferWithLease([&](Lease lease) { held.emplace(std::move(lease)); });
    token.startOrDeferWithLease(Named(record, "a"));
    token.startOrDeferWithLease(Named(record, "b"));
    token.cancelPending();
    EXPECT_EQ(record.destroyedUnrun, 2);
    EXPECT_TRUE(token.isBusy()); // the running one is not affected
    // No pump() is needed before the checks below: with the queue empty, the release leaves the
    // token free at once.
    held.reset();
    EXPECT_TRUE(record.order.empty());
    EXPECT_FALSE(token.isBusy());

    token.startOrDeferWithLease(Named(record, "later"));
    EXPECT_EQ(record.order, std::vector<std::string>{"later"});
}

TEST_F(OpTokenTest, ThrowingQueuedOperationsAreLoggedAndTheNextOneRuns) {
    OpToken token;
    OpTokenRecord record;
    std::optional<Lease> held;
    token.startOrDeferWithLease([&](Lease lease) { held.emplace(std::move(lease)); });
    // A queued operation is started from the loop, where the code that asked for it can no longer
    // catch anything. The exception is logged, and the lease that ends with the call makes way for
    // the next operation.
    token.startOrDeferWithLease([](Lease) { throw std::runtime_error("x"); });
    // An int is no std::exception, so this one takes the second of the two log messages checked
    // below.
    token.startOrDeferWithLease([](Lease) { throw 7; });
    token.startOrDeferWithLease(Named(record, "next"));
    held.reset();
    pump();
    EXPECT_EQ(record.order, std::vector<std::string>{"next"});
    EXPECT_FALSE(token.isBusy());
    // Flushed first, so that messages the log still holds back are in the text read next.
    wxLog::FlushActive();
    const std::string log = logText();
    EXPECT_NE(log.find("OpToken job failed with exception: x"), std::string::npos) << log;
    EXPECT_NE(log.find("OpToken job failed with unknown exception"), std::string::npos) << log;
}

TEST_F(OpTokenTest, ThrowingOperationStartedAtOnceReachesTheCallerAndFreesTheToken) {
    OpToken token;
    // Started within the call, so the caller is there to receive the exception. The lease
    // parameter is destroyed as the stack unwinds, which leaves the token free.
    EXPECT_THROW(token.startOrDeferWithLease([](Lease) { throw std::runtime_error("load"); }),
                 std::runtime_error);
    EXPECT_FALSE(token.isBusy());
    bool ran = false;
    EXPECT_TRUE(token.startOrDeferWithLease([&](Lease) { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(OpTokenTest, TryingOnABusyTokenQueuesNothing) {
    OpToken token;
    OpTokenRecord record;
    std::optional<Lease> held;
    token.startOrDeferWithLease([&](Lease lease) { held.emplace(std::move(lease)); });
    EXPECT_FALSE(token.startOrDeferWithLease(Named(record, "tried"), false));
    EXPECT_EQ(record.destroyedUnrun, 1);
    EXPECT_EQ(token.pendingCount(), 0u);
    held.reset();
    EXPECT_TRUE(record.order.empty());
    // Refusing to queue matters only while the token cannot start the operation; a free one runs
    // it within the call as usual.
    EXPECT_TRUE(token.startOrDeferWithLease(Named(record, "free"), false));
    EXPECT_EQ(record.order, std::vector<std::string>{"free"});
}

TEST_F(OpTokenTest, ASecondReleaseDoesNotFreeTheNextOperation) {
    OpToken token;
    std::optional<Lease> first;
    std::optional<Lease> second;
    token.startOrDeferWithLease([&](Lease lease) { first.emplace(std::move(lease)); });
    token.startOrDeferWithLease([&](Lease lease) { second.emplace(std::move(lease)); });
    first->release(); // the second starts and keeps its lease
    pump();
    ASSERT_TRUE(second && second->holds());
    // The token belongs to the second operation by now. The used-up lease must not free it,
    // neither by this repeated release() nor by its destruction in the next line.
    first->release();
    first.reset();
    EXPECT_TRUE(token.isBusy());
    bool third = false;
    token.startOrDeferWithLease([&](Lease) { third = true; });
    EXPECT_FALSE(third);
    second.reset();
    pump();
    EXPECT_TRUE(third);
}

TEST_F(OpTokenTest, TokenDestroyedWhileAWorkerHoldsALease) {
    OpTokenRecord record;
    Latch finish;
    std::thread worker;
    {
        // The token is destroyed before the lease: the waiting operation is dropped with it, and
        // the worker, held back by the latch, releases only afterwards.
        OpToken token;
        token.startOrDeferWithLease([&](Lease lease) {
            worker = SafeThread::create("Test::save", [&finish, l = std::move(lease)]() mutable {
                finish.wait();
                l.release();
            });
        });
        token.startOrDeferWithLease(Named(record, "never"));
    }
    EXPECT_EQ(record.destroyedUnrun, 1);
    finish.open();
    worker.join(); // posts a dispatch for a state that only the posted work still sees
    pump();
    EXPECT_TRUE(record.order.empty());
}

TEST_F(OpTokenTest, ALongQueueRunsInOrderWithoutDeepRecursion) {
    constexpr int kCount = 10000;
    OpToken token;
    std::optional<Lease> held;
    token.startOrDeferWithLease([&](Lease lease) { held.emplace(std::move(lease)); });
    std::vector<int> order;
    int depth = 0;
    int deepest = 0;
    for (int i = 0; i < kCount; ++i)
        token.startOrDeferWithLease([&, i](Lease) {
            ++depth;
            // `depth` exceeds 1 only if an operation is started from within another one, for
            // example by the end of its lease. With 10000 waiting operations such nesting could
            // use up the stack.
            deepest = std::max(deepest, depth);
            order.push_back(i);
            --depth;
        });
    held.reset();
    pump();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_EQ(deepest, 1);
}

TEST_F(OpTokenTest, CancelFromAWorkerWhileTheGuiThreadDispatches) {
    constexpr int kCount = 5000;
    OpToken token;
    OpTokenRecord record;
    std::optional<Lease> held;
    token.startOrDeferWithLease([&](Lease lease) { held.emplace(std::move(lease)); });
    for (int i = 0; i < kCount; ++i)
        token.startOrDeferWithLease(Named(record, "op"));
    Latch go;
    std::thread canceller = SafeThread::create("Test::cancel", [&] {
        go.wait();
        for (int i = 0; i < 50; ++i) {
            // Which operations are dropped depends on timing. Repeating the call with a yield in
            // between raises the chance that one of them meets a dispatch in progress.
            token.cancelPending();
            std::this_thread::yield();
        }
    });
    // Opened only when the queue is full, so that the worker has something to cancel while this
    // thread drains.
    go.open();
    held.reset(); // drains on this thread while the worker empties the queue
    // Joined before the record is read, since the worker may still be adding to destroyedUnrun.
    canceller.join();
    pump();
    // Every operation either ran or was dropped, once.
    EXPECT_EQ(static_cast<int>(record.order.size()) + record.destroyedUnrun, kCount);
    EXPECT_FALSE(token.isBusy());
    EXPECT_EQ(token.pendingCount(), 0u);
}

// Operations hand their leases to eight worker threads, which release them at once: the GUI
// thread keeps asking and pumping. At most one operation may ever run, and each runs once.
TEST_F(OpTokenTest, ReleasesFromEightThreadsNeverOverlapOrLoseOperations) {
    constexpr int kWorkers = 8;
    constexpr int kOperations = 4000;

    // Carries leases from the GUI thread to one worker. `leases` and `stop` are guarded by
    // `mutex`, and `cv` is notified after a change to either.
    struct Mailbox {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<Lease> leases;
        bool stop = false;
    };
    // Held by pointer, because a mutex cannot be moved and each worker keeps the address of its
    // mailbox.
    std::vector<std::unique_ptr<Mailbox>> boxes;
    for (int w = 0; w < kWorkers; ++w)
        boxes.push_back(std::make_unique<Mailbox>());

    // Goes up when an operation starts and down just before its lease is released, so it should
    // never pass 1.
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::vector<int> runs(kOperations, 0); // GUI thread only

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.push_back(SafeThread::create("Test::release", [&, box = boxes[w].get()] {
            for (;;) {
                std::vector<Lease> taken;
                {
                    std::unique_lock lock(box->mutex);
                    box->cv.wait(lock, [&] { return box->stop || !box->leases.empty(); });
                    // `stop` ends the worker only once its box is empty, so a lease already handed
                    // over is still released.
                    if (box->leases.empty() && box->stop)
                        return;
                    // Swapped out so that the releases happen without the mutex: an operation
                    // started meanwhile can put its lease into this box without waiting for them.
                    taken.swap(box->leases);
                }
                for (Lease& lease : taken) {
                    // Lowered before the release, because the next operation may start as soon as
                    // the lease is gone. In the other order it could still find 1 and count an
                    // overlap that never was.
                    running.fetch_sub(1);
                    lease.release();
                }
            }
        }));

    OpToken token;
    for (int i = 0; i < kOperations; ++i) {
        token.startOrDeferWithLease([&, i](Lease lease) {
            // fetch_add returns the value from before the addition, so anything but 0 means that
            // another operation's lease was still out.
            if (running.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            ++runs[i];
            // Neighbouring operations go to different threads: number 10 goes to box 10 % 8 = 2,
            // number 11 to box 3.
            Mailbox& box = *boxes[i % kWorkers];
            std::lock_guard lock(box.mutex);
            box.leases.push_back(std::move(lease));
            box.cv.notify_one();
        });
        // Pumping only on every seventh round lets requests pile up in between, so that the token
        // has a queue to work through.
        if (i % 7 == 0)
            pump();
    }
    // A lease still lying in a mailbox keeps the token busy. Once this holds, no operation is left
    // that could put a lease into the box of a stopped worker.
    EXPECT_TRUE(pumpUntil([&] { return !token.isBusy() && token.pendingCount() == 0; }));
    for (auto& box : boxes) {
        std::lock_guard lock(box->mutex);
        box->stop = true;
        box->cv.notify_one();
    }
    for (auto& worker : workers)
        worker.join();
    pump();

    EXPECT_EQ(overlaps.load(), 0);
    int missing = 0;
    int twice = 0;
    for (int count : runs) {
        // A comparison adds 0 or 1: the counts 1, 0, 2 would give one missing and one twice.
        missing += count == 0;
        twice += count > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
}

} // namespace
