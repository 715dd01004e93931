/*
 * Gives the shared shell code its GTK 4 entry points: starting the display, adding an icon folder
 * and running the main window until it closes.
 */
#include "shell/common/toolkit.h"

#include "shell/gtk4/main_window.h"

namespace ostrel {

bool OpenDisplay() {
  return gtk_init_check();
}

void AddIconFolder(const std::string& folder) {
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                 folder.c_str());
}

void RunMainWindow(COstrelDlg& dlg, GtkApplication* application, bool automation) {
  MainWindow window(dlg, {application, automation});
  window.RunModal();
}

}  // namespace ostrel
