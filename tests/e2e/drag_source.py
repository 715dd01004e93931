"""A small window that offers the files named on its command line for dragging, as a file
manager does (text/uri-list). The end-to-end tests drag from it with xdotool."""

import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

TITLE = "ostrel-test-drag-source"


def main(paths):
    uris = "".join(Gio.File.new_for_path(path).get_uri() + "\r\n" for path in paths)
    app = Gtk.Application(flags=Gio.ApplicationFlags.NON_UNIQUE)

    def prepare(_source, _x, _y):
        return Gdk.ContentProvider.new_for_bytes("text/uri-list",
                                                 GLib.Bytes.new(uris.encode("utf-8")))

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title=TITLE)
        window.set_default_size(200, 200)
        label = Gtk.Label(label="drag")
        source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
        source.connect("prepare", prepare)
        label.add_controller(source)
        window.set_child(label)
        window.present()

    app.connect("activate", activate)
    return app.run([sys.argv[0]])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
