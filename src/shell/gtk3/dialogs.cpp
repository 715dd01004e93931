/*
 * Shows the main window's modal dialogs and returns their answers as plain return values. A dialog
 * function builds its widgets, connects their signals to QuitLoop and hands a Run to RunModal,
 * which shows the dialog and blocks in a nested main loop until something quits that loop.
 * Meanwhile open_ lists the running dialogs, oldest first, so that PresentNewest and CancelAll can
 * reach them from handlers called inside the nested loop. The Run objects live on the callers'
 * stacks, so a pointer in open_ is valid only until RunModal returns.
 */
#include "shell/gtk3/dialogs.h"

#include <algorithm>

namespace ostrel {

namespace {

constexpr char kAboutTitle[] = "О программе";
constexpr char kAboutProgram[] = "Ostrel";
constexpr char kAboutName[] = "Программа загрузки изображений. Версия " OSTREL_VERSION;
constexpr char kAboutMaker[] = "© TALVERMARK. Все права защищены.";
constexpr char kAboutLicence[] = "Лицензия: проприетарная";

void QuitLoop(GMainLoop* loop) {
  // An answer and CancelAll may both ask for the end; the second finds the loop stopped and does
  // nothing.
  if (g_main_loop_is_running(loop))
    g_main_loop_quit(loop);
}

// `suffix` in any letter case, as the filter's name promises; every file without one.
GtkFileFilter* Filter(const char* name, const char* suffix) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  std::string pattern = "*";
  if (suffix) {
    // Builds one bracket pair for each letter: "jpg" becomes "*.[jJ][pP][gG]", which matches
    // "a.JPG" and "a.Jpg". With a null suffix the pattern stays "*".
    pattern += '.';
    for (const char* c = suffix; *c; ++c) {
      pattern += '[';
      pattern += g_ascii_tolower(*c);
      pattern += g_ascii_toupper(*c);
      pattern += ']';
    }
  }
  gtk_file_filter_add_pattern(filter, pattern.c_str());
  return filter;
}

// The user's Pictures folder, else the home folder: the chooser would open on an empty
// "Recent" view.
void StartInPictures(GtkFileChooser* chooser) {
  const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  // The folder may be unset, which gives null, or set but missing on disk; both fall back to home.
  const bool usable = pictures && g_file_test(pictures, G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(chooser, usable ? pictures : g_get_home_dir());
}

}  // namespace

// Exactly one of run.window and run.native is set. The function takes over the loop and the window
// and releases both, but merely hides a native chooser, whose file name ChooseFile still has to
// read.
void Dialogs::RunModal(Run& run) {
  open_.push_back(&run);
  if (run.native) {
    gtk_native_dialog_show(run.native);
  } else {
    gtk_widget_show_all(GTK_WIDGET(run.window));
    gtk_window_present(run.window);
  }
  // Returns after QuitLoop. If a second dialog was opened from inside this loop, that inner run
  // has to return first, so dialogs unwind newest first.
  g_main_loop_run(run.loop);
  open_.erase(std::find(open_.begin(), open_.end(), &run));
  if (run.native) {
    gtk_native_dialog_hide(run.native);
  } else {
    gtk_widget_destroy(GTK_WIDGET(run.window));
  }
  g_main_loop_unref(run.loop);
}

// Takes over the caller's reference to the chooser. Gives a path only for an accepted choice that
// has a local file name.
std::optional<std::string> Dialogs::ChooseFile(GtkFileChooserNative* chooser) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  StartInPictures(GTK_FILE_CHOOSER(chooser));
  // Stays at cancel when the loop is ended by CancelAll, without any response signal, so that case
  // returns no path.
  int response = GTK_RESPONSE_CANCEL;
  // The window field is null for a native chooser, which makes PresentNewest pass it by.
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
    // The name is a newly allocated string, or null when the choice has no local path.
    if (char* local = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      path = local;
      g_free(local);
    }
  }
  // `answer` lives on this stack and its loop was released by RunModal, so the handler must be
  // gone before the chooser could outlive this call.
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
  gtk_file_chooser_set_local_only(files, TRUE);
  // The chooser takes the filters' floating references.
  GtkFileFilter* jpeg = Filter("JPG файлы (*.jpg)", "jpg");
  gtk_file_chooser_add_filter(files, jpeg);
  gtk_file_chooser_add_filter(files, Filter("Все файлы (*.*)", nullptr));
  // Chosen by default; the filter for all files is one step away in the list.
  gtk_file_chooser_set_filter(files, jpeg);
  return ChooseFile(chooser);
}

std::optional<std::string> Dialogs::ChooseFolder() {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Обзор папок", parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Выбрать", "_Отмена");
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  return ChooseFile(chooser);
}

void Dialogs::ShowError(const std::string& caption, const std::string& text) {
  // The text goes through "%s", so a percent sign in a message or file name is shown as it is and
  // not read as a format.
  GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  Run run{g_main_loop_new(nullptr, FALSE), GTK_WINDOW(box), nullptr};
  // Swapped, so QuitLoop gets the loop as its first argument in place of the dialog.
  g_signal_connect_swapped(box, "response", G_CALLBACK(QuitLoop), run.loop);
  RunModal(run);
}

// Builds a small window by hand: icon on the left, a column of text lines in the middle, the OK
// button on the right. OK, the close button and Escape all end it by quitting the same loop.
void Dialogs::ShowAbout() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, kAboutTitle);
  gtk_window_set_transient_for(window, parent_);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_destroy_with_parent(window, TRUE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  // The four setters share one signature, so one loop gives the row the same 18 pixel margin on
  // each side.
  for (auto setMargin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom,
                         gtk_widget_set_margin_start, gtk_widget_set_margin_end}) {
    setMargin(row, 18);
  }
  GtkWidget* icon = gtk_image_new_from_icon_name("ostrel", GTK_ICON_SIZE_DIALOG);
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 40);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  for (const char* line : {kAboutProgram, kAboutName, kAboutMaker, kAboutLicence}) {
    GtkWidget* label = gtk_label_new(line);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_pack_start(GTK_BOX(texts), label, FALSE, FALSE, 0);
  }
  // The program's name as a title, bold and larger.
  GList* labels = gtk_container_get_children(GTK_CONTAINER(texts));
  PangoAttrList* title = pango_attr_list_new();
  pango_attr_list_insert(title, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(title, pango_attr_scale_new(1.2));
  // The first child is the label packed first, kAboutProgram. A line put before it in the list
  // above would take over the title style.
  gtk_label_set_attributes(GTK_LABEL(labels->data), title);
  pango_attr_list_unref(title);
  // Frees the list alone; the labels belong to the box.
  g_list_free(labels);
  GtkWidget* ok = gtk_button_new_with_label("OK");
  gtk_widget_set_valign(ok, GTK_ALIGN_START);
  gtk_widget_set_size_request(ok, 86, -1);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), texts, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), ok, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), row);
  // GTK accepts a widget as the window's default only if it can be one, so this comes before
  // gtk_window_set_default.
  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(window, ok);

  Run run{g_main_loop_new(nullptr, FALSE), window, nullptr};
  g_signal_connect_swapped(ok, "clicked", G_CALLBACK(QuitLoop), run.loop);
  g_signal_connect_swapped(window, "delete-event", G_CALLBACK(+[](GMainLoop* loop) -> gboolean {
                             QuitLoop(loop);
                             // TRUE keeps GTK from destroying the window itself; RunModal destroys
                             // it after the loop has ended.
                             return TRUE;
                           }),
                           run.loop);
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, GMainLoop* loop) -> gboolean {
                     if (event->keyval != GDK_KEY_Escape)
                       return FALSE;
                     QuitLoop(loop);
                     return TRUE;
                   }),
                   run.loop);
  gtk_widget_grab_focus(ok);
  RunModal(run);
}

void Dialogs::PresentNewest() {
  if (open_.empty())
    return;
  // A native chooser has no GtkWindow to present, so nothing happens while one is newest; an older
  // dialog beneath it is not raised instead.
  if (open_.back()->window)
    gtk_window_present(open_.back()->window);
}

void Dialogs::CancelAll() {
  // Quitting only marks the loops, so open_ does not change during this walk. The entries go
  // later, as the RunModal calls return one after another.
  for (Run* run : open_)
    QuitLoop(run->loop);
}

}  // namespace ostrel
