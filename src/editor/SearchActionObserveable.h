#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The signal hub of every search bar: `SearchActionObserveable` with one signal per
// `SearchAction`, the slot data `SearchActionSlotData` (the raising bar's hub) and
// `connectSearchAction`, `disconnectSearchAction` and `notifySearchAction`. Slots run
// synchronously in connection order on the GUI thread.
KA_SIGNAL_HUB(SearchAction);
