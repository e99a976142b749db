#pragma once

#include "utils/SignalHub.h"

KA_SIGNAL_HUB(DragElementUpdaterAction);

/// A participant of a drag that reports, with UPDATE, that the drag image must follow the
/// mouse. Drop sources register themselves with the drag-and-drop controller as updaters; drop
/// targets raise UPDATE too but are not registered as updaters.
class DragElementUpdater : public DragElementUpdaterActionObserveable {
public:
    ~DragElementUpdater() override = default;
};
