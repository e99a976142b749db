#pragma once

#include "data/Subscription.h"
#include "utils/SignalHub.h"

#include <memory>
#include <optional>

/// The signal hub of a registry or a service client: one signal per action value, slots combined
/// by the hubs' rule (utils/SignalHub.h), called synchronously in connection order. Thread-safe:
/// registries and the service clients' hubs are reached from more than one thread.
///
/// `connect` binds a member function of a subscriber, optionally with a `Subscription`: the
/// slot is then called only when the action data's item is set and its project passes the
/// subscription (otherwise the slot answers `NEXT_SLOT`). `disconnect` with the same subscriber,
/// member and action removes it; the returned connection may also be kept (scoped) by the
/// subscriber.
///
/// `ActionData` provides `getProject()` (the project of the item concerned, may be empty).
template <class Action, class ActionData> class RegistryActionObserveable : public SignalHubBase {
public:
    explicit RegistryActionObserveable(size_t valueCount)
        : SignalHubBase(valueCount, HubThreading::ANY_THREAD) {}

    template <class T>
    HubConnection connect(Action action, SlotResult (T::*member)(ActionData), T* object,
                          std::optional<Subscription> subscription = std::nullopt) {
        return connectAt(static_cast<size_t>(action), std::make_shared<SubscribedSlot<T>>(
                                                          member, object, std::move(subscription)));
    }

    template <class T>
    void disconnect(Action action, SlotResult (T::*member)(ActionData), T* object) {
        disconnectAt(static_cast<size_t>(action), SubscribedSlot<T>(member, object, std::nullopt));
    }

    /// Calls the slots of the action in connection order; their combined result.
    SlotResult notify(Action action, const ActionData& data) {
        return emitAt(static_cast<size_t>(action), &data);
    }

    size_t slotCount(Action action) const { return slotCountAt(static_cast<size_t>(action)); }

private:
    /// A member of a subscriber, called only for items its subscription accepts. The same as
    /// another when both bind the same member of the same subscriber (whatever the subscription).
    template <class T> class SubscribedSlot final : public signalhub_detail::Slot {
    public:
        SubscribedSlot(SlotResult (T::*m)(ActionData), T* o, std::optional<Subscription> s)
            : member(m), object(o), subscription(std::move(s)) {}
        SlotResult call(const void* data) const override {
            const auto& actionData = *static_cast<const ActionData*>(data);
            if (subscription) {
                auto project = actionData.getProject();
                if (!project || !subscription->accepts(project.get()))
                    return SlotResult::NEXT_SLOT;
            }
            return (object->*member)(actionData);
        }
        bool sameAs(const signalhub_detail::Slot& other) const override {
            const auto* same = dynamic_cast<const SubscribedSlot*>(&other);
            return same && same->member == member && same->object == object;
        }

    private:
        SlotResult (T::*member)(ActionData);
        T* object;
        std::optional<Subscription> subscription;
    };
};
