#pragma once

#include "editor/LiveEditors.h"
#include "utils/SignalHub.h"

/// Makes a process-wide controller follow every live editor: `addEditor` for each editor listed
/// now and each one that joins later, `removeEditor` for each one that leaves. The two
/// connections go into `connections`, so they end with the controller.
template <typename Controller>
void followLiveEditors(Controller& controller, ScopedConnections& connections) {
    LiveEditors& live = LiveEditors::getInstance();
    connections +=
        live.added().connect([&controller](Editor* editor) { controller.addEditor(editor); });
    connections +=
        live.removed().connect([&controller](Editor* editor) { controller.removeEditor(editor); });
    for (Editor* editor : live.editors())
        controller.addEditor(editor);
}
