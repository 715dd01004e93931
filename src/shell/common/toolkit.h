#pragma once

#include <gtk/gtk.h>

#include <string>

namespace ostrel {

class COstrelDlg;

// What the toolkit shell of the build (shell/gtk3/ or shell/gtk4/) gives the start-up steps.

// Starts the toolkit on the display; false when there is none.
bool OpenDisplay();
// Lets the icon theme find the program's icon in `folder`.
void AddIconFolder(const std::string& folder);
// Shows the main window of `dlg` and runs it until it closes.
void RunMainWindow(COstrelDlg& dlg, GtkApplication* application, bool automation);

}  // namespace ostrel
