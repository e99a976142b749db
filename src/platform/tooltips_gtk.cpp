#include "platform/tooltips.h"

#include <gtk/gtk.h>

#include <cstring>

namespace platform {

void hideToolTips() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        // The toolkit's tooltip windows: a popup of the tooltip kind. Hiding the window is what
        // the toolkit's own hiding does; it tells a tooltip shown by its window's visibility.
        const bool tooltip = gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP ||
                             std::strcmp(G_OBJECT_TYPE_NAME(window), "GtkTooltipWindow") == 0;
        if (tooltip && gtk_widget_get_visible(GTK_WIDGET(window)))
            gtk_widget_hide(GTK_WIDGET(window));
    }
    g_list_free(windows);
}

} // namespace platform
