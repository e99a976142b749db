#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The signal hub of every owner-drawn button: `KaButtonActionObserveable` with one signal per
// `KaButtonAction` (PRESSED, then STATE_CHANGED), the slot data `KaButtonActionSlotData` (the
// button that emits) and `connectKaButtonAction`, `disconnectKaButtonAction` and
// `notifyKaButtonAction`. Slots run synchronously in connection order; a slot returning
// BREAK_HANDLING stops the later ones.
KA_SIGNAL_HUB(KaButtonAction);
