#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

// The signal hub of every comment selector: `CommentSelectorActionObserveable` with one signal
// per `CommentSelectorAction` (COMMENT_SELECTED, CLICK, CLEARED), the slot data
// `CommentSelectorActionSlotData` and `connectCommentSelectorAction`,
// `disconnectCommentSelectorAction` and `notifyCommentSelectorAction`. Slots run synchronously
// in connection order on the GUI thread.
KA_SIGNAL_HUB(CommentSelectorAction);
