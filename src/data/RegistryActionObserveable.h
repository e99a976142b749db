#pragma once

#include "data/Subscription.h"
#include "utils/SignalHub.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// The signal hub of a registry: one signal per action value, slots combined by
/// `break_slot_handling_on_false`, called synchronously in connection order.
///
/// `connect` binds a member function of a subscriber, optionally with a `Subscription`: the
/// slot is then called only when the action data's item is set and its project passes the
/// subscription (otherwise the slot answers `NEXT_SLOT`). The connection is recorded per
/// subscriber, member and action, so `disconnect` with the same three removes it; the returned
/// connection may also be kept (scoped) by the subscriber.
///
/// `ActionData` provides `getProject()` (the project of the item concerned, may be empty).
template <class Action, class ActionData> class RegistryActionObserveable {
public:
    explicit RegistryActionObserveable(size_t valueCount) {
        for (size_t i = 0; i < valueCount; ++i)
            signals_.push_back(std::make_unique<SlotSignal<ActionData>>());
    }

    template <class T>
    boost::signals2::connection connect(Action action, SlotResult (T::*member)(ActionData),
                                        T* object,
                                        std::optional<Subscription> subscription = std::nullopt) {
        auto slot = [member, object, subscription](ActionData data) -> SlotResult {
            if (subscription) {
                auto project = data.getProject();
                if (!project || !subscription->accepts(project.get()))
                    return SlotResult::NEXT_SLOT;
            }
            return (object->*member)(data);
        };
        auto connection = signalOf(action).connect(slot, boost::signals2::at_back);
        std::lock_guard lock(mutex_);
        records_.push_back({object, memberKey(member), static_cast<int>(action), connection});
        return connection;
    }

    template <class T>
    void disconnect(Action action, SlotResult (T::*member)(ActionData), T* object) {
        const std::string key = memberKey(member);
        std::vector<boost::signals2::connection> gone;
        {
            std::lock_guard lock(mutex_);
            for (auto it = records_.begin(); it != records_.end();) {
                if (it->object == object && it->member == key &&
                    it->action == static_cast<int>(action)) {
                    gone.push_back(it->connection);
                    it = records_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& c : gone)
            c.disconnect();
    }

    /// Calls the slots of the action in connection order; their combined result.
    SlotResult notify(Action action, const ActionData& data) { return signalOf(action)(data); }

    size_t slotCount(Action action) const { return signalOf(action).num_slots(); }

private:
    template <class M> static std::string memberKey(M member) {
        std::string key(sizeof(M), '\0');
        std::memcpy(key.data(), &member, sizeof(M));
        return key;
    }

    SlotSignal<ActionData>& signalOf(Action action) const {
        return *signals_.at(static_cast<size_t>(action));
    }

    struct Record {
        const void* object;
        std::string member;
        int action;
        boost::signals2::connection connection;
    };
    std::vector<std::unique_ptr<SlotSignal<ActionData>>> signals_;
    std::mutex mutex_;
    std::vector<Record> records_;
};
