#!/usr/bin/env python3
"""A second X client that offers files for a drag: a small window at a given place whose label,
when dragged, hands over the files as a URI list. Prints "ready" once the window is on the
display and "drag-end" when the toolkit tells it that the drag has ended; ends by itself after
the drop (or after 60 s)."""
import sys
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    uris = ["file://" + urllib.parse.quote(path) for path in sys.argv[3:]]
    window = Gtk.Window(type=Gtk.WindowType.TOPLEVEL)
    window.set_decorated(False)
    window.set_default_size(120, 60)
    window.move(x, y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="files"))
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get", lambda w, ctx, data, info, t: data.set_uris(uris))
    def on_drag_end(*_):
        GLib.timeout_add(200, Gtk.main_quit)
        try:
            print("drag-end", flush=True)
        except BrokenPipeError:
            pass  # the test stopped listening

    box.connect("drag-end", on_drag_end)
    window.add(box)
    window.connect("map-event", lambda *a: (print("ready", flush=True), False)[1])
    GLib.timeout_add_seconds(60, Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
