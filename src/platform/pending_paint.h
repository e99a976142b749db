#pragma once

namespace platform {

/// Takes in what the display server has reported since the GUI thread last ran its event loop,
/// so that windows uncovered or resized meanwhile know what to paint: their exposed areas
/// become invalid regions. No event is handled and none is dropped: input, focus and every
/// other event stay queued, in their order, for the main loop. Neither timers nor queued calls
/// run. Painting is left to the caller (`wxWindow::Update`). GUI thread only.
void takeInPendingExposes();

} // namespace platform
