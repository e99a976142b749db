#pragma once

// Clicks with the real pointer through the toolkit's simulator, waiting on the display.

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace katest {

/// The screen point in the middle of the window.
inline wxPoint centreOf(const wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
}

/// Moves the pointer to the screen point, waits until the display has it there, clicks the left
/// button and waits until the display reports it up again.
inline void clickAt(wxUIActionSimulator& sim, const wxPoint& screen) {
    sim.MouseMove(screen);
    ASSERT_TRUE(waitFor([screen] { return wxGetMousePosition() == screen; }));
    sim.MouseClick();
    ASSERT_TRUE(waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
}

} // namespace katest
