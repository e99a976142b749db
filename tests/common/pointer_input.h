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

/// Waits until the window has been drawn on the display after this call: a window the toolkit
/// calls shown may not be mapped yet, and a real pointer click on it then goes elsewhere.
inline bool waitUntilDrawn(wxWindow* window) {
    bool painted = false;
    auto onPaint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window->Bind(wxEVT_PAINT, onPaint);
    window->Refresh();
    const bool drawn = waitFor([&painted] { return painted; });
    window->Unbind(wxEVT_PAINT, onPaint);
    return drawn;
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
