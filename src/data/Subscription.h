#pragma once

#include <cstdint>

class Project;

/// What an observer of a registry wants to hear about, by the project of the changed item.
/// Bit n of a mask stands for enumeration value n (`ProjectType`, `ProjectState`).
///
/// Delivery rules (`accepts`): nothing for an item without a project or of a `LOADING`
/// project; for an `INACTIVE_READY` project only subscriptions that filter by state and hold
/// the `INACTIVE_READY` bit; otherwise the type and state filters that are switched on decide.
struct Subscription {
    bool filterByType = false;
    bool filterByState = false;
    uint64_t typeMask = 0;
    uint64_t stateMask = 0;

    Subscription() = default;
    /// true: active projects only (state filter with the `ACTIVE_READY` bit); false: no filter.
    explicit Subscription(bool activeOnly);
    Subscription(bool byType, bool byState, uint64_t types, uint64_t states)
        : filterByType(byType), filterByState(byState), typeMask(types), stateMask(states) {}

    bool accepts(const Project* project) const;
};
