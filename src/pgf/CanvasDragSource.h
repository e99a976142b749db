#pragma once

#include "gui/InnerScope.h"
#include "pgf/PaintedScope.h"

class wxWindow;

/// What a canvas owns to start the drags of its elements: the canvas tells it the pressed
/// element before a drag and an empty scope after it, and has it run each drag to its end. Drag
/// and drop implements it; the canvas knows no more of drag and drop than this.
class CanvasDragSource {
public:
    virtual ~CanvasDragSource() = default;

    void setDragHandle(const PaintedScope& scope) { dragHandle = scope; }
    const PaintedScope& getDragHandle() const { return dragHandle; }

    /// Runs a drag from the window with the pressed handle until it ends (a nested loop: a slot
    /// may meanwhile rebuild the window's scene, or replace this source).
    virtual void runDrag(wxWindow* window, ScopeDragHandleType handle) = 0;

private:
    PaintedScope dragHandle;
};
