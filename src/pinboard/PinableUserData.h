#pragma once

#include "analysis/Pinable.h"
#include "pgf/PaintedUserData.h"

#include <utility>

/// Marks a painted row as the entry of one pinned item: the item and the view state it keeps
/// while it waits in the pin popup. Made by `PinEntityFactory::createPinEntity`; the sizer that
/// carries it owns it and destroys it with itself. The pin popup reads and writes the fields.
class PinableUserData : public PaintedUserData {
public:
    explicit PinableUserData(Pinable item) : pinable(std::move(item)) {}

    Pinable pinable;
    PinViewState viewState;
};
