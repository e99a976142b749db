/*
 * Sends each wheel notch as a press and release of a button, over a connection opened and closed
 * within the call.
 */
#include "WheelInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace katest {

bool turnWheel(int notches) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    // Waits until the server has handled the events.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace katest
