/*
 * Checks signal hubs that run slots per enum value and give them the notifying object as sender. A
 * notification calls the slots in connection order until one returns BREAK_HANDLING or throws, and
 * the caller gets the outcome. A connection ends through its handle, through the matching value,
 * method and receiver, with the scope of a scoped owner, or with the hub; dropping a plain handle
 * ends nothing. Receivers are connected by bare address, so their connections have to end before
 * they are destroyed.
 */
#include "utils/SignalHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The values run from 0 to 2; a cast 3 serves below as the first one out of range.
enum class TestAction { FIRST_ACTION, SECOND_ACTION, THIRD_ACTION };
constexpr std::string_view enumNamesOf(TestAction) {
    return "FIRST_ACTION, SECOND_ACTION, THIRD_ACTION";
}
// Provides TestActionObserveable and TestActionSlotData for the code below, so it has to follow
// the enum.
KA_SIGNAL_HUB(TestAction);

enum class OtherAction { OTHER_ACTION };
constexpr std::string_view enumNamesOf(OtherAction) {
    return "OTHER_ACTION";
}
KA_SIGNAL_HUB(OtherAction);

enum class SharedAction { PING };
constexpr std::string_view enumNamesOf(SharedAction) {
    return "PING";
}
// Offers the same calls as the plain hub, but slots may be connected and ended while other threads
// notify.
KA_THREAD_SAFE_SIGNAL_HUB(SharedAction);

constexpr auto FIRST_ACTION = TestAction::FIRST_ACTION;
constexpr auto SECOND_ACTION = TestAction::SECOND_ACTION;
constexpr auto THIRD_ACTION = TestAction::THIRD_ACTION;
constexpr auto NEXT_SLOT = SlotResult::NEXT_SLOT;
constexpr auto BREAK_HANDLING = SlotResult::BREAK_HANDLING;
constexpr auto RESTART_HANDLING = SlotResult::RESTART_HANDLING;

// Adds a step of its own after the emission: the count rises when no slot is connected and when
// one breaks, but not when one throws.
class Owner : public TestActionObserveable {
public:
    int afterSteps = 0;
    SlotResult notifyTestAction(TestAction value) override {
        // The qualified name is needed: an unqualified call would enter this override again
        // without end.
        const SlotResult result = TestActionObserveable::notifyTestAction(value);
        ++afterSteps;
        return result;
    }
};

// An owner of two hubs, to check that a slot recognises the sender's class.
class OtherOwner : public TestActionObserveable, public OtherActionObserveable {};

// A receiver that writes its name to the test's list and returns a result fixed at construction.
// It holds the list by reference, so the list must be declared first and outlive it.
struct Subscriber {
    Subscriber(std::string n, std::vector<std::string>& log, SlotResult r = NEXT_SLOT)
        : name(std::move(n)), calls(log), result(r) {}

    SlotResult onAction(TestActionSlotData data) {
        calls.push_back(name);
        return result;
    }
    SlotResult onOwnerOnly(TestActionSlotData data) {
        // The cast gives null for a sender of another class; the slot then logs nothing and lets
        // the next one run.
        auto* owner = dynamic_cast<Owner*>(data.sender);
        if (!owner)
            return NEXT_SLOT;
        calls.push_back(name + " saw owner");
        return BREAK_HANDLING;
    }

    std::string name;
    std::vector<std::string>& calls;
    SlotResult result;
    // Declared last and so destroyed first: the slots end while the other members still exist.
    ScopedConnections connections;
};

} // namespace

TEST(SignalHubTest, NothingConnectedLetsThrough) {
    Owner hub;
    EXPECT_EQ(hub.notifyTestAction(SECOND_ACTION), NEXT_SLOT);
    EXPECT_EQ(hub.afterSteps, 1);
}

TEST(SignalHubTest, SlotsRunInConnectionOrderAndBreakStops) {
    std::vector<std::string> calls;
    Owner hub;
    Subscriber a("A", calls), b("B", calls, BREAK_HANDLING), c("C", calls);
    // Declared after the hub and the subscribers, so it is destroyed first and no slot is left
    // pointing at a dead subscriber.
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &b);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &c);

    EXPECT_EQ(hub.notifyTestAction(FIRST_ACTION), BREAK_HANDLING);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
    // A break ends one emission and leaves no mark on the hub: the next one starts at A again.
    EXPECT_EQ(hub.notifyTestAction(FIRST_ACTION), BREAK_HANDLING);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "A", "B"}));

    // Other values are separate signals.
    calls.clear();
    EXPECT_EQ(hub.notifyTestAction(SECOND_ACTION), NEXT_SLOT);
    EXPECT_TRUE(calls.empty());

    // With B gone nothing stops the run, so C is reached and the result changes to NEXT_SLOT.
    hub.disconnectTestAction(FIRST_ACTION, &Subscriber::onAction, &b);
    EXPECT_EQ(hub.notifyTestAction(FIRST_ACTION), NEXT_SLOT);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
}

TEST(SignalHubTest, OnlyTheNotifiedValueRuns) {
    std::vector<std::string> calls;
    Owner hub;
    Subscriber a("A", calls);
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
    held += hub.connectTestAction(THIRD_ACTION, &Subscriber::onOwnerOnly, &a);
    // One object is connected to two values with different methods; the text of the single log
    // entry shows which method ran.
    hub.notifyTestAction(THIRD_ACTION);
    EXPECT_EQ(calls, (std::vector<std::string>{"A saw owner"}));
}

TEST(SignalHubTest, RestartCountsAsNextSlot) {
    std::vector<std::string> calls;
    Owner hub;
    Subscriber a("A", calls, RESTART_HANDLING), b("B", calls, static_cast<SlotResult>(7));
    Subscriber c("C", calls);
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &b);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &c);
    // Neither RESTART_HANDLING nor the bare 7 stops or repeats the run. A is called once, and the
    // caller gets NEXT_SLOT instead of the values the slots returned.
    EXPECT_EQ(hub.notifyTestAction(FIRST_ACTION), NEXT_SLOT);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(SignalHubTest, DoubleConnectionRunsTwiceAndOneDisconnectRemovesBoth) {
    std::vector<std::string> calls;
    Owner hub;
    Subscriber a("A", calls), other("O", calls);
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &other);
    held += hub.connectTestAction(SECOND_ACTION, &Subscriber::onAction, &a);
    hub.notifyTestAction(FIRST_ACTION);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "A", "O"}));

    // A pair never connected changes nothing.
    hub.disconnectTestAction(FIRST_ACTION, &Subscriber::onOwnerOnly, &a);
    EXPECT_EQ(hub.slotCount(FIRST_ACTION), 3u);

    // Method and receiver match two slots and both go: 3 - 2 = 1. The same pair at SECOND_ACTION
    // is a separate signal and stays.
    hub.disconnectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
    EXPECT_EQ(hub.slotCount(FIRST_ACTION), 1u);
    EXPECT_EQ(hub.slotCount(SECOND_ACTION), 1u);
    calls.clear();
    hub.notifyTestAction(FIRST_ACTION);
    EXPECT_EQ(calls, (std::vector<std::string>{"O"}));
}

TEST(SignalHubTest, SlotIgnoresSenderOfAnotherClass) {
    std::vector<std::string> calls;
    OtherOwner hub;
    Subscriber a("A", calls);
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onOwnerOnly, &a);
    EXPECT_EQ(hub.notifyTestAction(FIRST_ACTION), NEXT_SLOT);
    EXPECT_TRUE(calls.empty());
}

TEST(SignalHubTest, DestroyedSubscriberHoldingItsConnectionsIsNeverCalled) {
    std::vector<std::string> calls;
    Owner hub;
    Subscriber stays("S", calls);
    const ScopedHubConnection staysConnected =
        hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &stays);
    {
        // Its connections member ends both slots when the block closes, so the log has G from the
        // first emission alone.
        auto gone = std::make_unique<Subscriber>("G", calls);
        gone->connections += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, gone.get());
        gone->connections +=
            hub.connectTestAction(SECOND_ACTION, &Subscriber::onAction, gone.get());
        hub.notifyTestAction(FIRST_ACTION);
    }
    EXPECT_EQ(hub.slotCount(FIRST_ACTION), 1u);
    EXPECT_EQ(hub.slotCount(SECOND_ACTION), 0u);
    hub.notifyTestAction(FIRST_ACTION);
    hub.notifyTestAction(SECOND_ACTION);
    EXPECT_EQ(calls, (std::vector<std::string>{"S", "G", "S"}));
}

TEST(SignalHubTest, DestroyedHubCallsNothingAndSubscribersOutliveIt) {
    std::vector<std::string> calls;
    auto sub = std::make_unique<Subscriber>("A", calls);
    {
        Owner hub;
        // The list belongs to the subscriber, which lives outside this block, so the entry
        // outlasts the hub it refers to.
        sub->connections += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, sub.get());
        // Not kept by the subscriber: the hub's end ends it.
        const HubConnection endsWithTheHub =
            hub.connectTestAction(SECOND_ACTION, &Subscriber::onAction, sub.get());
    }
    // The subscriber's connections refer to a hub that is gone; releasing them is harmless.
    EXPECT_EQ(sub->connections.size(), 1u);
    // The end of the hub does not take the entry out of the list; it is released here, after the
    // hub's destructor has run.
    sub->connections.clear();
    sub.reset();
    EXPECT_TRUE(calls.empty());
}

TEST(SignalHubTest, ExceptionOfASlotEndsTheEmission) {
    struct Thrower {
        SlotResult onAction(TestActionSlotData) { throw std::runtime_error("slot failed"); }
    } thrower;
    std::vector<std::string> calls;
    Owner hub;
    Subscriber after("after", calls);
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Thrower::onAction, &thrower);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &after);
    // The exception passes through the notification to the caller, and the slot after the throwing
    // one is not reached.
    EXPECT_THROW(hub.notifyTestAction(FIRST_ACTION), std::runtime_error);
    EXPECT_TRUE(calls.empty());
    // The last enumerator is 2, so 3 has no signal; the hub answers with an exception instead of
    // ignoring the value.
    EXPECT_THROW(hub.notifyTestAction(static_cast<TestAction>(3)), std::out_of_range);
}

TEST(SignalHubTest, ConnectionsEndByHandleScopeOrHubAndOutliveTheHub) {
    std::vector<std::string> calls;
    Subscriber a("A", calls), b("B", calls);
    // Both handles are declared outside the block so that they outlive the hub.
    HubConnection kept;
    ScopedHubConnection moved;
    {
        Owner hub;
        HubConnection plain = hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &a);
        kept = plain;
        {
            ScopedHubConnection scoped =
                hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &b);
            // Hands the connection over and leaves scoped empty, so the end of the inner block
            // does not disconnect B.
            moved = std::move(scoped);
            EXPECT_FALSE(scoped.connected());
        }
        // The moved-to connection still holds the slot; dropping a plain handle ends nothing.
        EXPECT_TRUE(moved.connected());
        hub.notifyTestAction(FIRST_ACTION);
        EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));

        // One copy of a handle ends the connection for every copy.
        plain.disconnect();
        EXPECT_FALSE(kept.connected());
        // The new connection is made before the old one is dropped. A's slot went with
        // plain.disconnect() and B's first slot goes here, which brings FIRST_ACTION to 0.
        moved =
            ScopedHubConnection(hub.connectTestAction(SECOND_ACTION, &Subscriber::onAction, &b));
        EXPECT_EQ(hub.slotCount(FIRST_ACTION), 0u) << "the assignment ended the old connection";
        EXPECT_EQ(hub.slotCount(SECOND_ACTION), 1u);

        // Gives up ownership without ending the connection: the plain handle is connected and
        // moved is empty. The assignment below makes moved the owner again, so that it still holds
        // a connection when the hub goes.
        HubConnection released = moved.release();
        EXPECT_FALSE(moved.connected());
        EXPECT_TRUE(released.connected());
        moved = released;
    }
    // The hub is gone: its connections say so and may still be ended and dropped.
    EXPECT_FALSE(moved.connected());
    kept.disconnect();
    moved.disconnect();
    EXPECT_FALSE(HubConnection().connected());
}

TEST(SignalHubTest, SlotsDisconnectingDuringAnEmission) {
    struct Disconnecting {
        Owner* hub = nullptr;
        std::vector<std::string>* calls = nullptr;
        Subscriber* later = nullptr;
        HubConnection own;
        SlotResult onAction(TestActionSlotData) {
            calls->push_back("D");
            // Ends the connection of the slot that is running, then that of a slot whose turn has
            // not come; the emission has to cope with both.
            own.disconnect();
            hub->disconnectTestAction(FIRST_ACTION, &Subscriber::onAction, later);
            return NEXT_SLOT;
        }
    };
    std::vector<std::string> calls;
    Owner hub;
    Subscriber before("before", calls), later("later", calls);
    // The handle starts empty because connecting needs the address of d; it is filled in when the
    // slot is connected between the other two.
    Disconnecting d{&hub, &calls, &later, {}};
    ScopedConnections held;
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &before);
    d.own = hub.connectTestAction(FIRST_ACTION, &Disconnecting::onAction, &d);
    held += hub.connectTestAction(FIRST_ACTION, &Subscriber::onAction, &later);

    // A slot disconnected by an earlier slot of the same emission is not called any more.
    EXPECT_EQ(hub.notifyTestAction(FIRST_ACTION), NEXT_SLOT);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "D"}));
    EXPECT_EQ(hub.slotCount(FIRST_ACTION), 1u);
    hub.notifyTestAction(FIRST_ACTION);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "D", "before"}));
}

TEST(SignalHubTest, SignalOfListenersRunsThemInOrderUntilTheirConnectionsEnd) {
    std::vector<int> seen;
    HubSignal<int> signal;
    ScopedHubConnection first = signal.connect([&seen](int v) { seen.push_back(v); });
    // The factor 10 tells the two listeners apart: signal(1) logs 1 and 10, and once the first has
    // ended, signal(2) logs just 20.
    HubConnection second = signal.connect([&seen](int v) { seen.push_back(10 * v); });
    signal(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 10}));
    first.disconnect();
    signal(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
    second.disconnect();
    signal(3);
    EXPECT_EQ(signal.slotCount(), 0u);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

// The thread-safe hub: workers notify while the main thread connects and disconnects (run under
// ThreadSanitizer with the other thread tests of this area).
TEST(SignalHubTest, ThreadSafeHubTakesConnectionsWhileWorkersNotify) {
    struct Counter {
        // Atomic because several workers can be inside the same slot at once.
        std::atomic<long> calls{0};
        SlotResult onPing(SharedActionSlotData data) {
            if (data.sender)
                ++calls;
            return SlotResult::NEXT_SLOT;
        }
    };
    SharedActionObserveable hub;
    Counter stays;
    ScopedConnections held;
    held += hub.connectSharedAction(SharedAction::PING, &Counter::onPing, &stays);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            while (!stop.load())
                hub.notifySharedAction(SharedAction::PING);
        });
    // Waits until a worker has reached a slot, so that the connects and disconnects below overlap
    // with running notifications.
    while (stays.calls.load() == 0)
        std::this_thread::yield();
    // An ended connection takes no new calls, but a call a worker has already begun runs to its
    // end: the receivers live until the workers are joined.
    std::deque<Counter> passing;
    for (int round = 0; round < 300; ++round) {
        // A deque does not move its elements when it grows at the end, so the addresses given to
        // the hub stay valid.
        Counter& receiver = passing.emplace_back();
        ScopedHubConnection connection =
            hub.connectSharedAction(SharedAction::PING, &Counter::onPing, &receiver);
        // In odd rounds the slot is disconnected here and the scoped connection then ends one that
        // is already gone; in even rounds the end of the scope does it alone.
        if (round % 2)
            hub.disconnectSharedAction(SharedAction::PING, &Counter::onPing, &receiver);
    }
    // The workers have to be joined before the receivers and the hub leave scope, and they return
    // only after seeing this flag.
    stop.store(true);
    for (auto& worker : workers)
        worker.join();
    // The 300 passing receivers have been disconnected; the slot of stays is left, still owned by
    // held.
    EXPECT_EQ(hub.slotCount(SharedAction::PING), 1u);
}
