#include "platform/window_showing.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace {

// The toolkit keeps the switch protected; a member pointer formed in a derived class reads it.
struct DeferredShow : wxTopLevelWindow {
    static bool wxTopLevelWindow::*flag() { return &DeferredShow::m_deferShow; }
};

using CloseRequestWatch = std::function<bool()>;

/// The toplevel's "event" signal comes before its "delete-event", where the toolkit's handler
/// sits and ends the emission.
gboolean onToplevelEvent(GtkWidget*, GdkEvent* event, gpointer data) {
    if (event->type != GDK_DELETE)
        return FALSE;
    return (*static_cast<CloseRequestWatch*>(data))() ? TRUE : FALSE;
}

void deleteWatch(gpointer data, GClosure*) {
    delete static_cast<CloseRequestWatch*>(data);
}

} // namespace

namespace platform {

void showWithoutWaitingForTheFrame(wxTopLevelWindow& window) {
    window.*DeferredShow::flag() = false;
}

void watchCloseRequests(wxTopLevelWindow& window, std::function<bool()> onRequest) {
    GtkWidget* widget = window.GetHandle();
    if (!widget)
        return;
    g_signal_connect_data(widget, "event", G_CALLBACK(onToplevelEvent),
                          new CloseRequestWatch(std::move(onRequest)), deleteWatch,
                          GConnectFlags(0));
}

} // namespace platform
