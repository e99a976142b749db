#include "common/window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace katest {

wxImage screenImage(const wxRect& area) {
    // Asked from the X server itself on a connection of its own: what the server holds is what
    // the display shows. The toolkit's own connection is synced first, so that every drawing
    // request it has made so far has been carried out when the picture is read, and the picture
    // is read anew at every call.
    static Display* const display = XOpenDisplay(nullptr);
    wxImage image(std::max(area.width, 1), std::max(area.height, 1));
    if (!display || area.width <= 0 || area.height <= 0)
        return image;
    const wxDisplayInfo toolkit = wxGetDisplayInfo();
    if (toolkit.type == wxDisplayX11 && toolkit.dpy)
        XSync(static_cast<Display*>(toolkit.dpy), False);
    XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                             static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                             AllPlanes, ZPixmap);
    if (!shot)
        return image;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> 16),
                         static_cast<unsigned char>((pixel & shot->green_mask) >> 8),
                         static_cast<unsigned char>(pixel & shot->blue_mask));
        }
    XDestroyImage(shot);
    return image;
}

int differingPixelCount(const wxImage& one, const wxImage& other,
                        const std::vector<wxRect>& ignored, wxRect* where, int tolerance) {
    if (one.GetSize() != other.GetSize())
        return std::max(one.GetWidth() * one.GetHeight(), other.GetWidth() * other.GetHeight());
    int count = 0;
    wxRect box;
    for (int y = 0; y < one.GetHeight(); ++y)
        for (int x = 0; x < one.GetWidth(); ++x) {
            const int distance = std::abs(one.GetRed(x, y) - other.GetRed(x, y)) +
                                 std::abs(one.GetGreen(x, y) - other.GetGreen(x, y)) +
                                 std::abs(one.GetBlue(x, y) - other.GetBlue(x, y));
            if (distance <= tolerance)
                continue;
            if (std::any_of(ignored.begin(), ignored.end(),
                            [&](const wxRect& r) { return r.Contains(x, y); }))
                continue;
            ++count;
            box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
        }
    if (where)
        *where = box;
    return count;
}

namespace {

void forceRepaint(wxWindow* window) {
    window->Refresh();
    window->Update();
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            forceRepaint(child);
}

} // namespace

RepaintComparison compareWithForcedRepaint(wxWindow* window, const std::vector<wxRect>& ignored) {
    RepaintComparison result;
    result.idle = waitForIdle();
    result.shown = screenImage(window);
    forceRepaint(window);
    waitForIdle();
    result.repainted = screenImage(window);
    // The antialiased corners of rounded shapes (a scroll bar's thumb) blend into what lay
    // below them: drawn again over their own picture they may come out one shade off.
    constexpr int CORNER_BLEND = 3;
    result.differing =
        differingPixelCount(result.shown, result.repainted, ignored, &result.where, CORNER_BLEND);
    return result;
}

::testing::AssertionResult showsWhatARepaintShows(wxWindow* window, const std::string& name,
                                                  const std::vector<wxRect>& ignored) {
    const RepaintComparison compared = compareWithForcedRepaint(window, ignored);
    if (!compared.idle)
        return ::testing::AssertionFailure() << name << ": the event loop never went idle";
    if (compared.differing == 0)
        return ::testing::AssertionSuccess();
    // Both pictures for the reviewer.
    compared.shown.SaveFile((artifactDir() / (name + "-shown.png")).string(), wxBITMAP_TYPE_PNG);
    compared.repainted.SaveFile((artifactDir() / (name + "-repainted.png")).string(),
                                wxBITMAP_TYPE_PNG);
    std::ostringstream box;
    box << compared.where.x << "," << compared.where.y << " " << compared.where.width << "x"
        << compared.where.height;
    return ::testing::AssertionFailure()
           << name << ": " << compared.differing << " pixels of the " << compared.shown.GetWidth()
           << "x" << compared.shown.GetHeight() << " shown differ from a forced repaint (within "
           << box.str() << ")";
}

} // namespace katest
