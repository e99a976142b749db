#pragma once

#include "utils/EnumNames.h"

#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// The program's signal hubs. The signal machinery (Boost.Signals2, with the combiner of
// SignalHub.cpp) lives in SignalHub.cpp only: this header declares type-erased hubs and their
// connections, so that a header naming a hub stays light.
//
// Slot results are combined so: the slots run in connection order and the first one that returns
// BREAK_HANDLING ends the emission, which then yields BREAK_HANDLING; otherwise (also with no
// slot connected) the result is NEXT_SLOT. RESTART_HANDLING and any other value count as
// NEXT_SLOT: no slot runs twice in one emission. Exceptions of a slot pass through and end the
// emission. A slot may connect or disconnect slots of the hub it runs on, also itself.

/// The threads a hub serves. GUI_THREAD hubs take no lock: they are connected, disconnected and
/// notified on one thread (the GUI thread), and so are the connections to them. ANY_THREAD hubs
/// lock: connecting, disconnecting and notifying may happen on different threads.
enum class HubThreading { GUI_THREAD, ANY_THREAD };

class SignalHubBase;

namespace signalhub_detail {

/// One connected slot, type-erased. `call` gets a pointer to the emission's slot data.
class Slot {
public:
    virtual ~Slot() = default;
    virtual SlotResult call(const void* data) const = 0;
    /// Whether this slot binds what `other` binds (the key of a disconnection by slot).
    virtual bool sameAs(const Slot& other) const = 0;
};

/// A member function of a subscriber taking the slot data by value.
template <typename T, typename SlotData> class MemberSlot final : public Slot {
public:
    MemberSlot(SlotResult (T::*m)(SlotData), T* s) : member(m), subscriber(s) {}
    SlotResult call(const void* data) const override {
        return (subscriber->*member)(*static_cast<const SlotData*>(data));
    }
    bool sameAs(const Slot& other) const override {
        const auto* same = dynamic_cast<const MemberSlot*>(&other);
        return same && same->member == member && same->subscriber == subscriber;
    }

private:
    SlotResult (T::*member)(SlotData);
    T* subscriber;
};

struct ConnectionBody;
class Signals;

} // namespace signalhub_detail

/// A connection to a hub, as a handle: copying it copies the handle, dropping it leaves the slot
/// connected. `disconnect` ends it (also when the hub is gone, then it does nothing). Every
/// function that returns one is [[nodiscard]]: a caller keeps it in an owner (a
/// `ScopedConnections` or `ScopedHubConnection` member, or a scoped local), so that a slot's
/// lifetime is always that of something the subscriber holds.
class [[nodiscard]] HubConnection {
public:
    HubConnection() = default;

    void disconnect() const;
    /// Whether the slot is still connected (false once disconnected or its hub is gone).
    bool connected() const;

private:
    friend class SignalHubBase;
    explicit HubConnection(std::shared_ptr<signalhub_detail::ConnectionBody> body)
        : body_(std::move(body)) {}

    std::shared_ptr<signalhub_detail::ConnectionBody> body_;
};

/// A connection that ends when this object goes (or is assigned another one). Move-only.
class ScopedHubConnection {
public:
    ScopedHubConnection() = default;
    ScopedHubConnection(HubConnection connection) : connection_(std::move(connection)) {}
    ScopedHubConnection(ScopedHubConnection&& other) noexcept
        : connection_(std::exchange(other.connection_, HubConnection())) {}
    ScopedHubConnection& operator=(ScopedHubConnection&& other) noexcept {
        if (this != &other) {
            connection_.disconnect();
            connection_ = std::exchange(other.connection_, HubConnection());
        }
        return *this;
    }
    ScopedHubConnection(const ScopedHubConnection&) = delete;
    ScopedHubConnection& operator=(const ScopedHubConnection&) = delete;
    ~ScopedHubConnection() { connection_.disconnect(); }

    void disconnect() { std::exchange(connection_, HubConnection()).disconnect(); }
    bool connected() const { return connection_.connected(); }
    /// Gives up the ownership: the slot stays connected after this object goes.
    HubConnection release() { return std::exchange(connection_, HubConnection()); }

private:
    HubConnection connection_;
};

/// Connections a subscriber holds: each one is disconnected when the holder is destroyed (or
/// cleared), so a subscriber that keeps its connections here is never called after its death.
/// Not thread-safe itself; the subscriber's own thread fills and clears it.
class ScopedConnections {
public:
    ScopedConnections() = default;
    ScopedConnections(const ScopedConnections&) = delete;
    ScopedConnections& operator=(const ScopedConnections&) = delete;

    ScopedConnections& operator+=(HubConnection connection) {
        connections_.emplace_back(std::move(connection));
        return *this;
    }
    void clear() { connections_.clear(); }
    std::size_t size() const { return connections_.size(); }

private:
    std::vector<ScopedHubConnection> connections_;
};

/// The type-erased hub: a fixed number of signals, numbered from 0, each a list of slots.
/// Destroying the hub disconnects every slot; connections to it may outlive it.
class SignalHubBase {
public:
    SignalHubBase(std::size_t signalCount, HubThreading threading);
    virtual ~SignalHubBase();
    SignalHubBase(const SignalHubBase&) = delete;
    SignalHubBase& operator=(const SignalHubBase&) = delete;

protected:
    /// Connects `slot` at the back of signal `index`'s slot list.
    [[nodiscard]] HubConnection connectAt(std::size_t index,
                                          std::shared_ptr<const signalhub_detail::Slot> slot);
    /// Disconnects every slot of signal `index` that is the same as `key`.
    void disconnectAt(std::size_t index, const signalhub_detail::Slot& key);
    /// Emits signal `index` with a pointer to the slot data; the combined result.
    SlotResult emitAt(std::size_t index, const void* data) const;
    std::size_t slotCountAt(std::size_t index) const;

private:
    std::unique_ptr<signalhub_detail::Signals> signals_;
};

/// The typed signal hub of one action enumeration: one signal per value of `Action`, created
/// with the hub and destroyed (with every connection) when it goes. Slots are member functions of
/// subscribers and run synchronously on the notifying thread, in the order they were connected.
///
/// Components do not use this template directly: `KA_SIGNAL_HUB(X)` declares the hub
/// `XObserveable` with the slot data `XSlotData` and the operations `connectX`, `disconnectX`
/// and `notifyX`, and the owner derives publicly from `XObserveable`.
template <typename Action, typename SlotData> class SignalHub : public SignalHubBase {
public:
    explicit SignalHub(std::size_t valueCount, HubThreading threading = HubThreading::GUI_THREAD)
        : SignalHubBase(valueCount, threading) {}

    /// Number of connected slots of one value (for diagnostics and tests).
    std::size_t slotCount(Action value) const {
        return slotCountAt(static_cast<std::size_t>(value));
    }

protected:
    /// Connects `member` bound to `subscriber` at the back of `value`'s slot list. The same pair
    /// connected twice runs twice. The returned connection may be kept (for example in a
    /// ScopedConnections member) so that the subscriber's death ends it.
    template <typename T>
    [[nodiscard]] HubConnection connectSlot(Action value, SlotResult (T::*member)(SlotData),
                                            T* subscriber) {
        return connectAt(
            static_cast<std::size_t>(value),
            std::make_shared<signalhub_detail::MemberSlot<T, SlotData>>(member, subscriber));
    }

    /// Disconnects every connection of `value` whose bound pair equals (member, subscriber).
    template <typename T>
    void disconnectSlot(Action value, SlotResult (T::*member)(SlotData), T* subscriber) {
        disconnectAt(static_cast<std::size_t>(value),
                     signalhub_detail::MemberSlot<T, SlotData>(member, subscriber));
    }

    /// Emits `value` with `data`; throws std::out_of_range for a value the hub has no signal for.
    SlotResult emitSlots(Action value, SlotData data) {
        return emitAt(static_cast<std::size_t>(value), &data);
    }
};

/// A plain signal of listeners taking `Args` (no slot results, no disconnection by slot): they
/// run in connection order; their connections end them.
template <typename... Args> class HubSignal : private SignalHubBase {
public:
    explicit HubSignal(HubThreading threading = HubThreading::GUI_THREAD)
        : SignalHubBase(1, threading) {}

    /// Connects a callable taking `Args` at the back of the list.
    template <typename F> [[nodiscard]] HubConnection connect(F listener) {
        return connectAt(0, std::make_shared<const Listener<F>>(std::move(listener)));
    }
    void operator()(Args... args) const {
        const std::tuple<Args...> data(args...);
        emitAt(0, &data);
    }
    std::size_t slotCount() const { return slotCountAt(0); }

private:
    template <typename F> class Listener final : public signalhub_detail::Slot {
    public:
        explicit Listener(F f) : function(std::move(f)) {}
        SlotResult call(const void* data) const override {
            std::apply(function, *static_cast<const std::tuple<Args...>*>(data));
            return SlotResult::NEXT_SLOT;
        }
        bool sameAs(const Slot&) const override { return false; }

    private:
        F function;
    };
};

#define KA_SIGNAL_HUB_WITH_THREADING(X, THREADING)                                                 \
    class X##Observeable;                                                                          \
    struct X##SlotData {                                                                           \
        X##Observeable* sender = nullptr;                                                          \
    };                                                                                             \
    class X##Observeable : public SignalHub<X, X##SlotData> {                                      \
    public:                                                                                        \
        X##Observeable()                                                                           \
            : SignalHub<X, X##SlotData>(static_cast<std::size_t>(enumNameCount(enumNamesOf(X{}))), \
                                        THREADING) {}                                              \
        template <typename T>                                                                      \
        [[nodiscard]] HubConnection connect##X(X value, SlotResult (T::*member)(X##SlotData),      \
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

/// Declares the hub of the action enumeration `X`, one signal per value, used on the GUI thread
/// only. The values are 0, 1, ... and their number is that of the names in `enumNamesOf(X{})`
/// (utils/EnumNames.h), so the hub follows when the enumeration changes.
///  - `XSlotData`: `{ XObserveable* sender; }`, passed by value. Subscribers recover the owner
///    with a dynamic_cast of `sender` and return NEXT_SLOT when it is null or of another class;
///    details of the event are asked from the owner, never carried in the slot data.
///  - `XObserveable`: `connectX(value, &T::member, subscriber)` (returns the connection, which
///    the subscriber should keep in a ScopedConnections member), `disconnectX(value, &T::member,
///    subscriber)`, and the virtual `notifyX(value)` returning the combined SlotResult. An owner
///    may override notifyX to add a step after the emission, keeping its result.
#define KA_SIGNAL_HUB(X) KA_SIGNAL_HUB_WITH_THREADING(X, HubThreading::GUI_THREAD)

/// As KA_SIGNAL_HUB, for a hub that is connected or notified on more than one thread.
#define KA_THREAD_SAFE_SIGNAL_HUB(X) KA_SIGNAL_HUB_WITH_THREADING(X, HubThreading::ANY_THREAD)
