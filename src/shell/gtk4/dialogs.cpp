/*
 * Runs the program's modal dialogs as plain blocking calls, although GTK 4 shows its windows and
 * choosers without waiting. A caller builds its window or native chooser, makes a main loop,
 * connects the closing signals to QuitLoop and passes both to RunModal, which turns the loop until
 * something quits it. Runs in progress are listed in open_, innermost last, so code called from
 * inside a nested loop can raise the front one or end them together.
 */
#include "shell/gtk4/dialogs.h"

#include <algorithm>

namespace ostrel {

namespace {

constexpr char kAboutTitle[] = "О программе";
constexpr char kAboutProgram[] = "Ostrel";
constexpr char kAboutName[] = "Программа загрузки изображений. Версия " OSTREL_VERSION;
constexpr char kAboutMaker[] = "© TALVERMARK. Все права защищены.";
constexpr char kAboutLicence[] = "Лицензия: проприетарная";

void QuitLoop(GMainLoop* loop) {
  if (g_main_loop_is_running(loop))
    g_main_loop_quit(loop);
}

// The caller owns the returned reference. A null suffix gives a filter that matches every file.
GtkFileFilter* Filter(const char* name, const char* suffix) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  if (suffix) {
    gtk_file_filter_add_suffix(filter, suffix);  // any letter case, as the name promises
  } else {
    gtk_file_filter_add_pattern(filter, "*");
  }
  return filter;
}

// The user's Pictures folder, else the home folder: the chooser would open on an empty
// "Recent" view.
void StartInPictures(GtkFileChooser* chooser) {
  // GLib returns null when no Pictures folder is configured, and a configured one may have been
  // deleted since, so both are tested before the path is used.
  const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  const bool usable = pictures && g_file_test(pictures, G_FILE_TEST_IS_DIR);
  GFile* folder = g_file_new_for_path(usable ? pictures : g_get_home_dir());
  gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
  g_object_unref(folder);
}

}  // namespace

// Blocks until the run's loop quits, then releases the loop. A window is destroyed here, but a
// native chooser is only hidden, because ChooseFile still reads the chosen file from it and drops
// the reference itself.
void Dialogs::RunModal(Run& run) {
  open_.push_back(&run);
  if (run.native) {
    gtk_native_dialog_show(run.native);
  } else {
    gtk_window_present(run.window);
  }
  g_main_loop_run(run.loop);
  // The entry points at a local variable of the caller, so it must leave the list before this
  // function returns.
  open_.erase(std::find(open_.begin(), open_.end(), &run));
  if (run.native) {
    gtk_native_dialog_hide(run.native);
  } else {
    gtk_window_destroy(run.window);
  }
  g_main_loop_unref(run.loop);
}

// Takes over the caller's reference to the chooser. The result is empty when the user cancels,
// when the run is ended from outside, and when the chosen file has no local path.
std::optional<std::string> Dialogs::ChooseFile(GtkFileChooserNative* chooser) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  StartInPictures(GTK_FILE_CHOOSER(chooser));
  // Preset to cancel: a run ended by CancelAll gets no response signal, and the value left here
  // makes it return no path.
  int response = GTK_RESPONSE_CANCEL;
  Run run{g_main_loop_new(nullptr, FALSE), nullptr, GTK_NATIVE_DIALOG(chooser)};
  struct Answer {
    int* response;
    GMainLoop* loop;
  } answer{&response, run.loop};
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog*, int id, Answer* a) {
                     *a->response = id;
                     QuitLoop(a->loop);
                   }),
                   &answer);
  RunModal(run);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser))) {
      // A file on a location without a local path yields null here, and the result then stays
      // empty.
      if (char* local = g_file_get_path(file)) {
        path = local;
        g_free(local);
      }
      g_object_unref(file);
    }
  }
  // The handler writes into a local variable of this function, so it is removed first in case
  // something else still holds the chooser.
  g_signal_handlers_disconnect_matched(chooser, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       &answer);
  g_object_unref(chooser);
  return path;
}

std::optional<std::string> Dialogs::ChooseImageFile() {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Укажите JPG файл", parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Открыть", "_Отмена");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(files, FALSE);
  GtkFileFilter* jpeg = Filter("JPG файлы (*.jpg)", "jpg");
  GtkFileFilter* all = Filter("Все файлы (*.*)", nullptr);
  gtk_file_chooser_add_filter(files, jpeg);
  gtk_file_chooser_add_filter(files, all);
  gtk_file_chooser_set_filter(files, jpeg);
  // The chooser holds its own references.
  g_object_unref(jpeg);
  g_object_unref(all);
  return ChooseFile(chooser);
}

std::optional<std::string> Dialogs::ChooseFolder() {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Обзор папок", parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Выбрать", "_Отмена");
  return ChooseFile(chooser);
}

void Dialogs::ShowError(const std::string& caption, const std::string& text) {
  // The text goes in through "%s", so a percent sign in it is shown as it is and not read as a
  // format.
  GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  Run run{g_main_loop_new(nullptr, FALSE), GTK_WINDOW(box), nullptr};
  g_signal_connect_swapped(box, "response", G_CALLBACK(QuitLoop), run.loop);
  RunModal(run);
}

void Dialogs::ShowAbout() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, kAboutTitle);
  gtk_window_set_transient_for(window, parent_);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_destroy_with_parent(window, TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  for (auto setMargin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom,
                         gtk_widget_set_margin_start, gtk_widget_set_margin_end}) {
    setMargin(row, 18);
  }
  GtkWidget* icon = gtk_image_new_from_icon_name("ostrel");
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 40);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_hexpand(texts, TRUE);
  for (const char* line : {kAboutProgram, kAboutName, kAboutMaker, kAboutLicence}) {
    GtkWidget* label = gtk_label_new(line);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_append(GTK_BOX(texts), label);
  }
  // Labels are appended in the order of the list above, so the first child is the program name,
  // and it alone gets the heading style.
  gtk_widget_add_css_class(gtk_widget_get_first_child(texts), "title-4");
  GtkWidget* ok = gtk_button_new_with_label("OK");
  gtk_widget_set_valign(ok, GTK_ALIGN_START);
  gtk_widget_set_size_request(ok, 86, -1);
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), texts);
  gtk_box_append(GTK_BOX(row), ok);
  gtk_window_set_child(window, row);
  gtk_window_set_default_widget(window, ok);

  Run run{g_main_loop_new(nullptr, FALSE), window, nullptr};
  g_signal_connect_swapped(ok, "clicked", G_CALLBACK(QuitLoop), run.loop);
  // Returning TRUE stops GTK from destroying the window on its own; RunModal does that once the
  // loop has ended.
  g_signal_connect_swapped(window, "close-request", G_CALLBACK(+[](GMainLoop* loop) -> gboolean {
                             QuitLoop(loop);
                             return TRUE;
                           }),
                           run.loop);
  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType,
                                  GMainLoop* loop) -> gboolean {
                     if (key != GDK_KEY_Escape)
                       return FALSE;
                     QuitLoop(loop);
                     return TRUE;
                   }),
                   run.loop);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  gtk_widget_grab_focus(ok);
  RunModal(run);
}

// Chooser runs carry no window pointer, so nothing is raised while one of them is the innermost.
void Dialogs::PresentNewest() {
  if (open_.empty())
    return;
  if (open_.back()->window)
    gtk_window_present(open_.back()->window);
}

// This only asks the loops to stop. Each entry is erased later, as its own RunModal returns, so
// the list does not change during the walk. With an error box open over About, the box's run
// returns first and About's after it.
void Dialogs::CancelAll() {
  for (Run* run : open_)
    QuitLoop(run->loop);
}

}  // namespace ostrel
