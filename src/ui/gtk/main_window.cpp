// The GTK + WebKit main window; filled in by the window work.
