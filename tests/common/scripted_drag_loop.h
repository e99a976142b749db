#pragma once

#include "dnd/DropSourceBase.h"

#include <wx/dnd.h>

#include <functional>
#include <vector>

namespace katest {

/// Runs drags through the test's script instead of the toolkit's loop and records each drag's
/// source and flags. Installed while it lives.
class ScriptedDragLoop : public DragLoop {
public:
    struct Drag {
        DropSourceId id;
        int flags;
    };
    ScriptedDragLoop() { DropSourceBase::setDragLoop(this); }
    ~ScriptedDragLoop() override { DropSourceBase::setDragLoop(nullptr); }

    bool canRun() const override { return eventLoopRunning; }
    wxDragResult run(DropSourceBase& source, int flags) override {
        drags.push_back({source.getId(), flags});
        return script ? script(source) : wxDragNone;
    }

    /// What `canRun` answers: whether an event loop is there to drag in.
    bool eventLoopRunning = true;
    std::function<wxDragResult(DropSourceBase&)> script;
    std::vector<Drag> drags;
};

} // namespace katest
