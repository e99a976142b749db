#pragma once

// Screenshots of real windows for the test-artifacts folder.

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/window.h>

#include <string>

namespace katest {

/// Repaints the window and every shown window inside it now.
inline void repaintAll(wxWindow* window) {
    window->Refresh();
    window->Update();
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            repaintAll(child);
}

/// Copies what the display shows of the window into artifactDir()/<name>.png.
inline void saveScreenshot(wxWindow* window, const std::string& name) {
    processEvents();
    repaintAll(window);
    processEvents();
    const wxRect area = window->GetScreenRect();
    if (area.IsEmpty())
        return;
    wxBitmap bitmap(area.width, area.height, 24);
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    const auto file = artifactDir() / (name + ".png");
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG));
}

} // namespace katest
