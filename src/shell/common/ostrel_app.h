#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace ostrel {

// The application object: it prepares GTK, reads the command line, makes sure that only one
// instance shows a window, and runs the main window until it closes.
class COstrelApp {
 public:
  COstrelApp(int argc, char** argv);
  ~COstrelApp();
  COstrelApp(const COstrelApp&) = delete;
  COstrelApp& operator=(const COstrelApp&) = delete;

  // True only to run a message loop of the application's own, which nothing here needs; the
  // program's work is done when it returns.
  bool InitInstance();
  // The process's exit status.
  int ExitInstance();

 private:
  void RunWindow(bool automation);

  std::vector<std::string> arguments_;
  GtkApplication* application_ = nullptr;
  int exitStatus_ = 0;
};

}  // namespace ostrel
