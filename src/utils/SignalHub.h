#pragma once

#include "utils/EnumNames.h"

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

/// Combiner of every signal of the program: calls the slots in connection order and stops at the
/// first one that returns BREAK_HANDLING, which is then the result; otherwise (also with no slot
/// connected) the result is NEXT_SLOT. RESTART_HANDLING and any other value count as NEXT_SLOT: no
/// slot runs twice in one emission. Exceptions of a slot pass through and end the emission.
struct break_slot_handling_on_false {
    using result_type = SlotResult;

    template <typename InputIterator>
    SlotResult operator()(InputIterator first, InputIterator last) const {
        for (; first != last; ++first) {
            if (*first == SlotResult::BREAK_HANDLING)
                return SlotResult::BREAK_HANDLING;
        }
        return SlotResult::NEXT_SLOT;
    }
};

/// The signal type of the program's hubs: slots take the slot data by value and return a
/// SlotResult. Connecting, disconnecting and emitting may happen on different threads.
template <typename SlotData>
using SlotSignal = boost::signals2::signal<SlotResult(SlotData), break_slot_handling_on_false, int,
                                           std::less<int>, boost::function<SlotResult(SlotData)>>;

/// Connections a subscriber holds: each one is disconnected when the holder is destroyed (or
/// cleared), so a subscriber that keeps its connections here is never called after its death.
/// Not thread-safe itself; the subscriber's own thread fills and clears it.
class ScopedConnections {
public:
    ScopedConnections() = default;
    ScopedConnections(const ScopedConnections&) = delete;
    ScopedConnections& operator=(const ScopedConnections&) = delete;

    ScopedConnections& operator+=(const boost::signals2::connection& connection) {
        connections_.push_back(std::make_unique<boost::signals2::scoped_connection>(connection));
        return *this;
    }
    void clear() { connections_.clear(); }
    std::size_t size() const { return connections_.size(); }

private:
    std::vector<std::unique_ptr<boost::signals2::scoped_connection>> connections_;
};

/// A slot bound to a member function of a subscriber. Two are equal when they name the same
/// member function of the same subscriber, which is how a connection is found again to be
/// disconnected.
template <typename T, typename SlotData> struct MemberSlot {
    SlotResult (T::*member)(SlotData);
    T* subscriber;

    SlotResult operator()(SlotData data) const { return (subscriber->*member)(data); }
    bool operator==(const MemberSlot& other) const {
        return member == other.member && subscriber == other.subscriber;
    }
};

/// The typed signal hub of one action enumeration: one signal per value of `Action`, created
/// with the hub and destroyed (with every connection) when it goes. Slots are member functions of
/// subscribers and run synchronously on the notifying thread, in the order they were connected.
///
/// Components do not use this template directly: `KA_SIGNAL_HUB(X)` declares the hub
/// `XObserveable` with the slot data `XSlotData` and the operations `connectX`, `disconnectX`
/// and `notifyX`, and the owner derives publicly from `XObserveable`.
template <typename Action, typename SlotData> class SignalHub {
public:
    using Signal = SlotSignal<SlotData>;

    explicit SignalHub(std::size_t valueCount) {
        signals_.reserve(valueCount);
        for (std::size_t i = 0; i < valueCount; ++i)
            signals_.push_back(std::make_unique<Signal>());
    }
    virtual ~SignalHub() = default;
    SignalHub(const SignalHub&) = delete;
    SignalHub& operator=(const SignalHub&) = delete;

    /// Number of connected slots of one value (for diagnostics and tests).
    std::size_t slotCount(Action value) const { return signalOf(value).num_slots(); }

protected:
    /// Connects `member` bound to `subscriber` at the back of `value`'s slot list. The same pair
    /// connected twice runs twice. The returned connection may be kept (for example in a
    /// ScopedConnections member) so that the subscriber's death ends it.
    template <typename T>
    boost::signals2::connection connectSlot(Action value, SlotResult (T::*member)(SlotData),
                                            T* subscriber) {
        return signalOf(value).connect(MemberSlot<T, SlotData>{member, subscriber},
                                       boost::signals2::at_back);
    }

    /// Disconnects every connection of `value` whose bound pair equals (member, subscriber).
    template <typename T>
    void disconnectSlot(Action value, SlotResult (T::*member)(SlotData), T* subscriber) {
        signalOf(value).disconnect(MemberSlot<T, SlotData>{member, subscriber});
    }

    /// Emits `value` with `data`; throws std::out_of_range for a value the hub has no signal for.
    SlotResult emitSlots(Action value, SlotData data) { return signalOf(value)(data); }

private:
    Signal& signalOf(Action value) const { return *signals_.at(static_cast<std::size_t>(value)); }

    std::vector<std::unique_ptr<Signal>> signals_;
};

/// Declares the hub of the action enumeration `X`, one signal per value. The values are 0, 1, ...
/// and their number is that of the names in `enumNamesOf(X{})` (utils/EnumNames.h), so the hub
/// follows when the enumeration changes.
///  - `XSlotData`: `{ XObserveable* sender; }`, passed by value. Subscribers recover the owner
///    with a dynamic_cast of `sender` and return NEXT_SLOT when it is null or of another class;
///    details of the event are asked from the owner, never carried in the slot data.
///  - `XObserveable`: `connectX(value, &T::member, subscriber)` (returns the connection, which
///    the subscriber should keep in a ScopedConnections member), `disconnectX(value, &T::member,
///    subscriber)`, and the virtual `notifyX(value)` returning the combined SlotResult. An owner
///    may override notifyX to add a step after the emission, keeping its result.
#define KA_SIGNAL_HUB(X)                                                                           \
    class X##Observeable;                                                                          \
    struct X##SlotData {                                                                           \
        X##Observeable* sender = nullptr;                                                          \
    };                                                                                             \
    class X##Observeable : public SignalHub<X, X##SlotData> {                                      \
    public:                                                                                        \
        X##Observeable()                                                                           \
            : SignalHub<X, X##SlotData>(                                                           \
                  static_cast<std::size_t>(enumNameCount(enumNamesOf(X{})))) {}                    \
        template <typename T>                                                                      \
        boost::signals2::connection connect##X(X value, SlotResult (T::*member)(X##SlotData),      \
                                               T* subscriber) {                                    \
            return this->connectSlot(value, member, subscriber);                                   \
        }                                                                                          \
        template <typename T>                                                                      \
        void disconnect##X(X value, SlotResult (T::*member)(X##SlotData), T* subscriber) {         \
            this->disconnectSlot(value, member, subscriber);                                       \
        }                                                                                          \
        virtual SlotResult notify##X(X value) {                                                    \
            return this->emitSlots(value, X##SlotData{this});                                      \
        }                                                                                          \
    }
