"""A small window that offers a text or a link for dragging, as a browser or an editor does,
and prints how the drag ended: "dropped", or "cancelled" with the reason.

    /usr/bin/python3 text_drag_source.py text|link VALUE
"""

import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TITLE = "ostrel-test-text-drag-source"


def provider(kind, value):
    text = Gdk.ContentProvider.new_for_bytes("text/plain;charset=utf-8",
                                             GLib.Bytes.new(value.encode("utf-8")))
    if kind == "text":
        return text
    link = Gdk.ContentProvider.new_for_bytes("text/uri-list",
                                             GLib.Bytes.new((value + "\r\n").encode("utf-8")))
    return Gdk.ContentProvider.new_union([link, text])


def main(kind, value):
    loop = GLib.MainLoop()
    window = Gtk.Window(title=TITLE)
    window.set_default_size(200, 200)
    label = Gtk.Label(label="drag")
    source = Gtk.DragSource(actions=Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    source.connect("prepare", lambda *_: provider(kind, value))

    def cancelled(_source, _drag, reason):
        print("cancelled", reason.value_nick, flush=True)
        loop.quit()
        return False

    def ended(_source, _drag, _delete):
        print("ended", flush=True)
        loop.quit()

    source.connect("drag-cancel", cancelled)
    source.connect("drag-end", ended)
    label.add_controller(source)
    window.set_child(label)
    window.present()
    loop.run()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
