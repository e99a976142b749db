/*
 * Keeps a hub's signals as a vector of Boost signals, picked by index, behind the abstract Signals
 * class. A connect wraps the type-erased slot in a SlotFunction and hands back a handle on the
 * Boost connection. An emission passes the untyped data pointer through the signal to the slots,
 * and the combiner folds their results into one. Whether a hub locks is settled once, in the
 * SignalHubBase constructor.
 */
#include "utils/SignalHub.h"

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/mutex.hpp>
#include <boost/signals2/signal.hpp>

namespace {

/// The combiner of every hub signal: see SignalHub.h.
struct break_slot_handling_on_false {
    using result_type = SlotResult;

    template <typename InputIterator>
    SlotResult operator()(InputIterator first, InputIterator last) const {
        // Boost calls a slot when its iterator is dereferenced, so returning early keeps later
        // slots from running: with NEXT_SLOT, BREAK_HANDLING, NEXT_SLOT the third slot is not
        // called.
        for (; first != last; ++first) {
            if (*first == SlotResult::BREAK_HANDLING)
                return SlotResult::BREAK_HANDLING;
        }
        return SlotResult::NEXT_SLOT;
    }
};

/// What a signal holds of a slot. Two are equal when their slots are the same (so that
/// `signal::disconnect` finds a slot by its key).
struct SlotFunction {
    std::shared_ptr<const signalhub_detail::Slot> slot;

    SlotResult operator()(const void* data) const { return slot->call(data); }
    bool operator==(const SlotFunction& other) const { return slot->sameAs(*other.slot); }
};

} // namespace

// The Boost connection refers to its slot weakly, so a handle neither keeps a slot connected nor
// has to go before its hub.
struct signalhub_detail::ConnectionBody {
    boost::signals2::connection connection;
};

void HubConnection::disconnect() const {
    // A default-constructed or moved-from handle has no body.
    if (body_)
        body_->connection.disconnect();
}

bool HubConnection::connected() const {
    return body_ && body_->connection.connected();
}

class signalhub_detail::Signals {
public:
    virtual ~Signals() = default;
    virtual boost::signals2::connection connect(std::size_t index, SlotFunction function) = 0;
    virtual void disconnect(std::size_t index, const signalhub_detail::Slot& key) = 0;
    virtual SlotResult emit(std::size_t index, const void* data) = 0;
    virtual std::size_t slotCount(std::size_t index) const = 0;
};

namespace {

// Mutex is the last template parameter of the Boost signal, so those before it are spelled out.
// The slot type is boost::function because it can be compared with a SlotFunction, which
// disconnecting by key needs.
template <typename Mutex> class SignalsWith final : public signalhub_detail::Signals {
public:
    using Signal = boost::signals2::signal<
        SlotResult(const void*), break_slot_handling_on_false, int, std::less<int>,
        boost::function<SlotResult(const void*)>,
        typename boost::signals2::signal<SlotResult(const void*)>::extended_slot_function_type,
        Mutex>;

    explicit SignalsWith(std::size_t count) {
        signals.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            signals.push_back(std::make_unique<Signal>());
    }

    boost::signals2::connection connect(std::size_t index, SlotFunction function) override {
        // `at` throws std::out_of_range for an index not below the signal count, before any slot
        // is connected.
        return signals.at(index)->connect(std::move(function), boost::signals2::at_back);
    }
    void disconnect(std::size_t index, const signalhub_detail::Slot& key) override {
        // The key lives on the caller's stack: held without ownership.
        signals.at(index)->disconnect(SlotFunction{std::shared_ptr<const signalhub_detail::Slot>(
            std::shared_ptr<const signalhub_detail::Slot>(), &key)});
    }
    SlotResult emit(std::size_t index, const void* data) override {
        return (*signals.at(index))(data);
    }
    std::size_t slotCount(std::size_t index) const override {
        return signals.at(index)->num_slots();
    }

private:
    std::vector<std::unique_ptr<Signal>> signals;
};

} // namespace

SignalHubBase::SignalHubBase(std::size_t signalCount, HubThreading threading) {
    if (threading == HubThreading::ANY_THREAD)
        signals_ = std::make_unique<SignalsWith<boost::signals2::mutex>>(signalCount);
    else
        signals_ = std::make_unique<SignalsWith<boost::signals2::dummy_mutex>>(signalCount);
}

// Defined here because destroying `signals_` needs the complete Signals type.
SignalHubBase::~SignalHubBase() = default;

HubConnection SignalHubBase::connectAt(std::size_t index,
                                       std::shared_ptr<const signalhub_detail::Slot> slot) {
    // Allocated before connecting: if this throws, no slot is left connected without a handle to
    // end it.
    auto body = std::make_shared<signalhub_detail::ConnectionBody>();
    body->connection = signals_->connect(index, SlotFunction{std::move(slot)});
    return HubConnection(std::move(body));
}

void SignalHubBase::disconnectAt(std::size_t index, const signalhub_detail::Slot& key) {
    signals_->disconnect(index, key);
}

SlotResult SignalHubBase::emitAt(std::size_t index, const void* data) const {
    return signals_->emit(index, data);
}

std::size_t SignalHubBase::slotCountAt(std::size_t index) const {
    return signals_->slotCount(index);
}
