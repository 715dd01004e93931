#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// The modal dialogs of the main window. Each call shows its dialog and runs a nested loop of
// the main context until the user answers.
class Dialogs {
 public:
  explicit Dialogs(GtkWindow* parent) : parent_(parent) {}
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  // "Укажите JPG файл": one existing file; none when cancelled.
  std::optional<std::string> ChooseImageFile();
  std::optional<std::string> ChooseFolder();
  void ShowError(const std::string& caption, const std::string& text);
  // "О программе": the icon, the program's name, its version, the maker's notice and the
  // licence.
  void ShowAbout();

  // Brings the newest open dialog window to the front.
  void PresentNewest();
  // Ends every open dialog as if it were cancelled (the main window is going away).
  void CancelAll();

 private:
  struct Run {
    GMainLoop* loop;
    GtkWindow* window;        // a dialog window of ours
    GtkNativeDialog* native;  // or a native file chooser
  };
  std::optional<std::string> ChooseFile(GtkFileChooserNative* chooser);
  // Shows the dialog and waits until it ends.
  void RunModal(Run& run);

  GtkWindow* parent_;
  std::vector<Run*> open_;
};

}  // namespace ostrel
