/*
 * Registers and unregisters each component by address, at moments when its derived part does not
 * exist.
 */
#include "gui/BreakpointAwareness.h"

#include "gui/MainFrameBreakpointController.h"

BreakpointAwareness::BreakpointAwareness() {
    MainFrameBreakpointController::getInstance().addBreakpointAwarenessComponent(this);
}

BreakpointAwareness::~BreakpointAwareness() {
    MainFrameBreakpointController::getInstance().removeBreakpointAwarenessComponent(this);
}
