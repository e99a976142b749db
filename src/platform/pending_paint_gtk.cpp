#include "platform/pending_paint.h"

#include <gdk/gdk.h>

#include <vector>

namespace platform {

void takeInPendingExposes() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    // Reading the server's events turns its exposes into invalid regions as they are read
    // (they never become queued events). Everything else that was read is put back in the order
    // it came; events that arrive later are queued behind it.
    std::vector<GdkEvent*> held;
    while (GdkEvent* event = gdk_display_get_event(display))
        held.push_back(event);
    for (GdkEvent* event : held) {
        gdk_display_put_event(display, event);
        gdk_event_free(event);
    }
}

} // namespace platform
