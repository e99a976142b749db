#pragma once

// A drag through the toolkit's own drag loop, driven by simulated pointer input: the steps run
// one per timer tick while the loop runs (the test waits inside it), and a drag the display
// never ends is cancelled, so that it cannot block the run.

#include "dnd/DnDController.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace katest {

/// Runs the steps of the drag while the toolkit's drag loop runs (the test itself waits inside
/// that loop): one step per tick. Past the deadline it cancels the drag with Escape and a
/// release, so that a drag the display does not end never blocks the run.
class DragScript : public wxTimer {
public:
    DragScript(std::vector<std::function<void()>> steps, int deadlineTicks)
        : steps(std::move(steps)), deadlineTicks(deadlineTicks) {
        Start(60);
    }
    void Notify() override {
        if (!DnDController::getInstance()->isInternalDragging())
            return;
        ++ticks;
        if (next < steps.size()) {
            steps[next++]();
        } else if (ticks > deadlineTicks && !cancelled) {
            cancelled = true;
            wxUIActionSimulator sim;
            sim.Char(WXK_ESCAPE);
            sim.MouseUp();
        }
    }
    std::size_t stepsRun() const { return next; }
    bool cancelled = false;

private:
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;
    int ticks = 0;
    int deadlineTicks;
};

} // namespace katest
