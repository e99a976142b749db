#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The signal hub of every editor: `EditorActionObserveable` with one signal per `EditorAction`,
// the slot data `EditorActionSlotData` (the raising editor's hub) and `connectEditorAction`,
// `disconnectEditorAction` and `notifyEditorAction`. Slots run synchronously in connection
// order on the GUI thread.
KA_SIGNAL_HUB(EditorAction);
