/*
 * Starts GTK without aborting when no display opens, extends the default icon theme, and runs a
 * MainWindow that is destroyed once RunModal returns.
 */
#include "shell/common/toolkit.h"

#include "shell/gtk3/main_window.h"

namespace ostrel {

bool OpenDisplay() {
  return gtk_init_check(nullptr, nullptr);
}

void AddIconFolder(const std::string& folder) {
  gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), folder.c_str());
}

void RunMainWindow(COstrelDlg& dlg, GtkApplication* application, bool automation) {
  MainWindow window(dlg, {application, automation});
  window.RunModal();
}

}  // namespace ostrel
