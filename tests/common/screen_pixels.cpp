#include "common/window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace katest {

wxImage screenImage(const wxRect& area) {
    // Asked from the X server itself on a connection of its own: what the server holds is what
    // the display shows, after every drawing request the toolkit has sent so far.
    static Display* const display = XOpenDisplay(nullptr);
    wxImage image(std::max(area.width, 1), std::max(area.height, 1));
    if (!display || area.width <= 0 || area.height <= 0)
        return image;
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

} // namespace katest
