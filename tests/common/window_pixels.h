#pragma once

// What a drawing-support window (a painted canvas, an owner-drawn control) paints, read back as
// pixels: the window is drawn into a memory device context. Beside it, what the display really
// shows of a window (`screenImage`, `waitForScreen`): that is where a missing refresh or a
// paint handler bound to the wrong window shows, which a memory context never sees.

#include "common/gui_test_app.h"
#include "gui/DrawingSupport.h"

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace katest {

/// Draws a drawing-support window (with a public draw()) at its size, or the given one, into a
/// 24-bit bitmap cleared with the background first.
template <typename W>
wxImage drawToImage(W* window, wxSize size = wxDefaultSize, const wxColour& background = *wxBLACK) {
    if (size == wxDefaultSize)
        size = window->GetSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        DrawingSupportContext context;
        context.dc = &dc;
        window->setDrawingContext(&context);
        window->draw();
        window->setDrawingContext(nullptr);
    }
    return bitmap.ConvertToImage();
}

/// What a window that paints through a public paintFrame(wxDC&) (a video panel) shows, at its
/// client size.
template <typename W> wxImage paintToImage(W* window) {
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        window->paintFrame(dc);
    }
    return bitmap.ConvertToImage();
}

inline wxColour pixelOf(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline wxColour pixelOf(const wxImage& image, const wxPoint& point) {
    return pixelOf(image, point.x, point.y);
}

/// Number of pixels of the rectangle within a small distance of the colour (text is
/// antialiased, so its colour shows exactly only in the middle of its strokes).
inline int countNear(const wxImage& image, const wxRect& rect, const wxColour& colour,
                     int tolerance = 40) {
    int count = 0;
    for (int y = rect.y; y < rect.GetBottom() + 1 && y < image.GetHeight(); ++y)
        for (int x = rect.x; x < rect.GetRight() + 1 && x < image.GetWidth(); ++x) {
            const int d = std::abs(image.GetRed(x, y) - colour.Red()) +
                          std::abs(image.GetGreen(x, y) - colour.Green()) +
                          std::abs(image.GetBlue(x, y) - colour.Blue());
            count += d <= tolerance ? 1 : 0;
        }
    return count;
}

/// What the display shows of the screen area now, read from the display server (black where
/// there is no display).
wxImage screenImage(const wxRect& area);

/// What the display shows of the window's client area now.
inline wxImage screenImage(const wxWindow* window) {
    return screenImage(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
}

/// The number of pixels in which the two pictures differ by more than the tolerance (the sum of
/// the red, green and blue differences), leaving out the ignored rectangles; with `where`, the
/// bounding box of those pixels. Pictures of different sizes differ in all.
int differingPixelCount(const wxImage& one, const wxImage& other,
                        const std::vector<wxRect>& ignored = {}, wxRect* where = nullptr,
                        int tolerance = 0);

/// What the display shows of a window once the event loop has gone idle, against what it shows
/// after every shown window in it was made to repaint all of itself.
struct RepaintComparison {
    /// The loop went idle before the first picture.
    bool idle = false;
    wxImage shown;
    wxImage repainted;
    int differing = 0;
    /// The bounding box of the differing pixels (client coordinates).
    wxRect where;
};
RepaintComparison compareWithForcedRepaint(wxWindow* window,
                                           const std::vector<wxRect>& ignored = {});

/// The check of every window test after an action: once the loop has gone idle, the display
/// shows of the window what a forced whole repaint shows (nothing stale, nothing missing; a
/// shade of difference in at most a pixel's colour sum of 3 is allowed, for the antialiased
/// corners of rounded shapes drawn over their own picture), outside the ignored rectangles (client
/// coordinates; a blinking caret). On failure the message names the differing pixel count and both
/// pictures are saved as artifacts under the name. The forced repaint stays: the next check starts
/// from a whole picture.
::testing::AssertionResult showsWhatARepaintShows(wxWindow* window, const std::string& name,
                                                  const std::vector<wxRect>& ignored = {});

/// Waits until what the display shows of the window fulfils the condition, handling events
/// (so that pending paints run) but never refreshing the window itself: a change the window
/// does not repaint on its own never shows. False when it did not show within the time.
inline bool waitForScreen(const wxWindow* window,
                          const std::function<bool(const wxImage&)>& condition) {
    return waitFor([&] { return condition(screenImage(window)); });
}

} // namespace katest
