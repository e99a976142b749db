#pragma once

// Screenshots of real windows for the test-artifacts folder.

#include "common/gui_test_app.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/window.h>

#include <string>

namespace katest {

/// Copies what the display shows of the window into artifactDir()/<name>.png, read from the
/// display server once the event loop has gone idle, without asking any window to repaint: the
/// picture is what the user sees, stale parts included.
inline void saveScreenshot(wxWindow* window, const std::string& name) {
    waitForIdle();
    const wxRect area = window->GetScreenRect();
    if (area.IsEmpty())
        return;
    const auto file = artifactDir() / (name + ".png");
    EXPECT_TRUE(screenImage(area).SaveFile(file.string(), wxBITMAP_TYPE_PNG));
}

} // namespace katest
