#pragma once

// Shared pieces of the controls' tests: a frame at a fixed place, real pointer and key input
// through the toolkit's simulator, and pixels of a window drawn into a memory device context.

#include "common/gui_test_app.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>

namespace katest {

/// A frame with a light panel filling it, shown at (50, 50).
class ControlsFixture : public ::testing::Test {
protected:
    ControlsFixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(50, 50), wxSize(500, 400));
        panel = new wxPanel(frame, wxID_ANY);
        panel->SetBackgroundColour(wxColour(250, 250, 250));
    }
    ~ControlsFixture() override {
        frame->Destroy();
        processEvents();
    }
    void show() { ASSERT_TRUE(showAndWait(frame)); }

    /// Moves the pointer and waits until the display has it there.
    void pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(waitFor([screen] { return wxGetMousePosition() == screen; }));
    }
    static wxPoint centreOf(const wxWindow* window) {
        const wxRect r = window->GetScreenRect();
        return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    }
    /// A point of the panel well away from the window.
    wxPoint awayFrom(const wxWindow* window) const {
        const wxRect r = window->GetScreenRect();
        return wxPoint(r.GetRight() + 60, r.GetBottom() + 60);
    }
    /// Presses the left button at one point and releases it at another.
    void pressAndRelease(const wxPoint& down, const wxPoint& up) {
        pointAt(down);
        sim.MouseDown();
        processEvents();
        pointAt(up);
        sim.MouseUp();
        // The release has been dispatched once the display reports the button up and the
        // queued events are handled.
        ASSERT_TRUE(waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        processEvents();
    }

    wxFrame* frame;
    wxPanel* panel;
    wxUIActionSimulator sim;
};

} // namespace katest
