#pragma once

#include "analysis/FilterHubs.h"
#include "utils/Component.h"

/// The base of the filters: a component over its data record and `FilterState`, which
/// announces FILTER_CHANGED, ACTIVATE and DEACTIVATE through its hub. Starts inactive with a
/// default record. GUI thread only.
template <class Data, class State>
class FilterBase : public FilterActionObserveable, public DataTransceiver<Data, State> {
public:
    ~FilterBase() override = default;

    /// Stores a changed value and announces ACTIVATE or DEACTIVATE; an unchanged value
    /// announces nothing.
    virtual void setActive(bool active) {
        if (this->state.active == active)
            return;
        this->state.active = active;
        notifyFilterAction(active ? FilterAction::ACTIVATE : FilterAction::DEACTIVATE);
    }
    virtual bool isActive() const { return this->state.active; }
};
