#!/usr/bin/python3
# A contact form as GTK programs build one: a GtkGrid with each label left of its entry and no
# relation between them (no mnemonic), as zenity's forms have it. The window's title is the first
# argument; it runs until it is closed or ended by a signal.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title=sys.argv[1] if len(sys.argv) > 1 else "Contact form")
window.set_default_size(460, 180)
grid = Gtk.Grid(row_spacing=12, column_spacing=12, margin=16)
for row, caption in enumerate(["Email", "Phone", "Street address"]):
    label = Gtk.Label(label=caption, xalign=0)
    entry = Gtk.Entry(hexpand=True)
    grid.attach(label, 0, row, 1, 1)
    grid.attach(entry, 1, row, 1, 1)
window.add(grid)
window.connect("destroy", Gtk.main_quit)


window.show_all()
Gtk.main()
