#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The search filter's hub: START_SEARCH and SEARCH_FINISHED around a search, ABORT_SEARCH,
// RESET_SEARCH, DATA_CHANGED and AUTOCODE. The slot data carries the hub; a subscriber recovers
// the panel with a dynamic_cast.
KA_SIGNAL_HUB(SearchFilterAction);
