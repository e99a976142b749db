#include "platform/popup_grab.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

/// The window whose grab is held now (one at a time: a grab replaces the last).
const wxWindow* holder = nullptr;

GdkDevice* pointerOf(GdkWindow* window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

} // namespace

namespace platform {

bool grabPointerForPopup(wxWindow& popup) {
    GdkWindow* window = popup.GTKGetDrawingWindow();
    if (!window || !gdk_window_is_viewable(window))
        return false;
    GdkDevice* pointer = pointerOf(window);
    if (!pointer)
        return false;
    GdkDisplay* display = gdk_window_get_display(window);
    if (gdk_display_device_is_grabbed(display, pointer))
        return holder == &popup;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    const GdkGrabStatus status = gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE,
                                               nullptr, nullptr, nullptr, nullptr);
    holder = status == GDK_GRAB_SUCCESS ? &popup : nullptr;
    return holder == &popup;
}

void releasePointerForPopup(wxWindow& popup) {
    if (holder != &popup)
        return;
    holder = nullptr;
    GdkWindow* window = popup.GTKGetDrawingWindow();
    GdkDisplay* display = window ? gdk_window_get_display(window) : gdk_display_get_default();
    if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
        gdk_seat_ungrab(seat);
}

} // namespace platform
