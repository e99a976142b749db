#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The selective filter's hub: PASSAGES_AS_CODING when the user asks to code the passages the
// view shows. The slot data carries the hub; a subscriber recovers the panel with a
// dynamic_cast.
KA_SIGNAL_HUB(SelectiveFilterAction);
