/*
 * Runs the program's main window: RunModal builds the window, the web view and the page bridge,
 * attaches them to the COstrelDlg and stays in a main loop until EndDialog. Window events such as
 * closing, F1 and dropped files go through Enter, which puts them off while the page is being
 * read, since such a read runs the main loop and could let a handler in halfway. RunDeferred
 * catches up once the hold is lifted. Messages posted from other threads reach the UI thread
 * through the shared MessageWake.
 */
#include "shell/gtk3/main_window.h"

#include <glib-unix.h>

#include <csignal>
#include <mutex>
#include <tuple>
#include <utility>

#include "app/window_state.h"
#include "platform/text/valid_utf8.h"
#include "queue/queue_controller.h"
#include "shell/common/desktop_uri.h"
#include "shell/common/main_loop.h"

namespace ostrel {

namespace {

constexpr char kCaption[] = "Ostrel";
constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 720;

// The key's letter in the first keyboard layout, so that a shortcut works in any layout.
guint LatinKey(const GdkEventKey* event) {
  // Stays 0 if the key has no translation, which matches no shortcut.
  guint key = 0;
  gdk_keymap_translate_keyboard_state(
      gdk_keymap_get_for_display(gdk_window_get_display(event->window)), event->hardware_keycode,
      GdkModifierType(0), 0, &key, nullptr, nullptr, nullptr);
  return gdk_keyval_to_lower(key);
}

}  // namespace

// Lets any thread ask for the posted messages to be delivered on the UI thread; one idle
// turn is scheduled at a time.
struct MainWindow::MessageWake {
  // Guards both fields below, as posting threads and the UI thread use them. The struct is held by
  // shared_ptr in the wake function and in scheduled callbacks, so it may outlive the window.
  std::mutex mutex;
  COstrelDlg* dlg = nullptr;  // null once the window is gone
  bool scheduled = false;
};

MainWindow::MainWindow(COstrelDlg& dlg, Options options)
    : dlg_(dlg),
      options_(options),
      wake_(std::make_shared<MessageWake>()),
      self_(std::make_shared<MainWindow*>(this)) {}

MainWindow::~MainWindow() {
  // First of all, so that work still waiting from Later finds the window gone and is dropped.
  self_.reset();
  // The web context is the process-wide default one and outlives this window, so its handler would
  // otherwise keep a dead pointer.
  if (automationHandler_)
    g_signal_handler_disconnect(webkit_web_context_get_default(), automationHandler_);
  for (guint watch : signalWatches_)
    g_source_remove(watch);
  // The order matters: the drop target and the host disconnect their handlers from the view, so
  // they go before the window that contains it, and page_ uses *host_, so it goes before host_.
  dropTarget_.reset();
  page_.reset();
  host_.reset();
  if (exitAction_)
    g_object_unref(exitAction_);
  if (window_) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    // Drops the extra reference taken in BuildWindow; gtk_widget_destroy has already given up
    // GTK's own.
    g_object_unref(window_);
  }
}

// Blocks until EndDialog. The steps depend on each other: the page needs the view, the drop target
// needs the view, and the dialog object must be attached and its wake function set before the
// first message is posted.
void MainWindow::RunModal() {
  BuildWindow();
  BuildView();
  host_ = std::make_unique<WebPage>(
      view_, dlg_.ServedFolders(), [this](const std::string& uri) { OpenWithDefaultProgram(uri); });
  page_ = std::make_unique<BridgePage>(
      *host_, BridgePage::Hooks{[this](bool hold) {
                                  dlg_.HoldEvents(hold);
                                  // Deferred handlers start on a later turn of the loop, not
                                  // inside the call that is just lifting the hold.
                                  if (!hold && !deferred_.empty())
                                    Later([this] { RunDeferred(); });
                                },
                                [this](const ClickedElement& element) {
                                  try {
                                    dlg_.DispatchClick(element);
                                  } catch (...) {
                                    g_printerr("ostrel: a click handler failed\n");
                                  }
                                }});
  AddKeyFilter();
  AddDropTarget();
  WatchSignals();
  dlg_.Attach(page_.get(), this);

  {
    std::lock_guard lock(wake_->mutex);
    wake_->dlg = &dlg_;
  }
  // May be called on any thread. It captures the shared state and not this window, so a late call
  // cannot touch a destroyed object.
  dlg_.messages.SetWake([wake = wake_] {
    std::lock_guard lock(wake->mutex);
    // Several posts before the UI thread gets its turn share one delivery: the first sets the flag
    // and the others return here.
    if (!wake->dlg || wake->scheduled)
      return;
    wake->scheduled = true;
    RunFirst([wake] {
      COstrelDlg* dlg;
      {
        std::lock_guard inner(wake->mutex);
        // Cleared before the delivery, so a message posted while others are being delivered
        // schedules a new turn and is not left lying.
        wake->scheduled = false;
        // Copied out so that the lock is released before the delivery; a handler that posts a
        // message would otherwise wait for a mutex its own thread holds.
        dlg = wake->dlg;
      }
      if (dlg)
        dlg->DeliverPostedMessages();
    });
  });

  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  std::string html;
  try {
    // If this throws, html stays empty and the page is loaded all the same, so the window and its
    // closing still work.
    html = dlg_.OnInitDialog();
  } catch (...) {
    g_printerr("ostrel: the page could not be prepared\n");
  }
  page_->Load(html, PageDocumentUri());
  dlg_.messages.Post(StartupLoadMessage{});

  // EndDialog may already have been called during the steps above, when there was no loop to quit;
  // starting one now would never end.
  if (!ended_) {
    modalLoop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(modalLoop_);
    g_main_loop_unref(modalLoop_);
    modalLoop_ = nullptr;
  }

  // New posts stop waking the UI thread first; then the null dlg makes a callback that is already
  // scheduled do nothing.
  dlg_.messages.SetWake(nullptr);
  {
    std::lock_guard lock(wake_->mutex);
    wake_->dlg = nullptr;
  }
  dlg_.Attach(nullptr, nullptr);
}

void MainWindow::BuildWindow() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref(window_);  // ours beside GTK's, until the window is destroyed
  gtk_window_set_title(window_, kCaption);
  gtk_window_set_icon_name(window_, "ostrel");
  const WindowState state =
      WindowState::Load(dlg_.paths.windowStateFile, {kDefaultWidth, kDefaultHeight, false});
  gtk_window_set_default_size(window_, state.width, state.height);
  // Starts from the loaded size, so a window that stays maximised for the whole session saves its
  // old normal size again.
  normalSize_ = {state.width, state.height};
  if (state.maximized)
    gtk_window_maximize(window_);
  // The size to keep is the last one the window had while not maximised.
  g_signal_connect(window_, "configure-event",
                   G_CALLBACK(+[](GtkWindow* window, GdkEvent*, MainWindow* self) -> gboolean {
                     // Example: a window of 1100 by 720 that is maximised to fill the screen still
                     // has 1100 by 720 here, and returns to that when restored.
                     if (!gtk_window_is_maximized(window))
                       gtk_window_get_size(window, &self->normalSize_.first,
                                           &self->normalSize_.second);
                     return FALSE;
                   }),
                   this);
  // GTK can add a window to an application only after the application is registered.
  if (options_.application &&
      g_application_get_is_registered(G_APPLICATION(options_.application))) {
    gtk_window_set_application(window_, options_.application);
  }
  GtkWidget* headerBar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(headerBar), TRUE);
  AddMenu(headerBar);
  gtk_window_set_titlebar(window_, headerBar);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDeleteEvent), this);
  dialogs_ = std::make_unique<Dialogs>(window_);
}

void MainWindow::AddMenu(GtkWidget* headerBar) {
  GSimpleActionGroup* actions = g_simple_action_group_new();
  GSimpleAction* about = g_simple_action_new("about", nullptr);
  g_signal_connect_swapped(about, "activate",
                           G_CALLBACK(+[](MainWindow* self) { self->ShowAbout(); }), this);
  g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(about));
  g_object_unref(about);
  // The prefix "win" and the action name "about" together make the "win.about" that the menu item
  // below refers to.
  gtk_widget_insert_action_group(GTK_WIDGET(window_), "win", G_ACTION_GROUP(actions));
  // The widget holds its own reference to the group, as the group does to the action, so ours can
  // go.
  g_object_unref(actions);

  GMenu* menu = g_menu_new();
  g_menu_append(menu, "О программе...", "win.about");
  menuButton_ = gtk_menu_button_new();
  gtk_button_set_image(GTK_BUTTON(menuButton_),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  // A menu of its own window rather than a popover drawn inside ours.
  gtk_menu_button_set_use_popover(GTK_MENU_BUTTON(menuButton_), FALSE);
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menuButton_), G_MENU_MODEL(menu));
  gtk_widget_set_tooltip_text(menuButton_, "Меню");
  // A screen reader would otherwise read the toolkit's own English name of an icon button.
  atk_object_set_name(gtk_widget_get_accessible(menuButton_), "Меню");
  g_object_unref(menu);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(headerBar), menuButton_);
}

// Creates the view inside the window and sets what a page may do there. The scheme is registered
// here, before RunModal loads the first page.
void MainWindow::BuildView() {
  WebKitWebContext* context = webkit_web_context_get_default();
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    automationHandler_ =
        g_signal_connect(context, "automation-started", G_CALLBACK(OnAutomationStarted), this);
  }
  // Both properties can be set only at construction, so the view is made with g_object_new rather
  // than changed afterwards.
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "is-controlled-by-automation", options_.automation, nullptr));
  WebPage::RegisterScheme();
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The page's files and the previews come through our own scheme; a script in the page
  // reads no local file.
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // No inspector, no swiping back or forward and no windows opened by scripts: the view shows a
  // program's interface and not a browser.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // Kept as a member because OnContextMenu puts the same action into a new menu item each time.
  exitAction_ = g_simple_action_new("exit", nullptr);
  g_signal_connect_swapped(exitAction_, "activate",
                           G_CALLBACK(+[](MainWindow* self) { self->Close(true); }), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

void MainWindow::AddKeyFilter() {
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
}

void MainWindow::AddDropTarget() {
  dropTarget_ = std::make_unique<FileDropTarget>(
      GTK_WIDGET(view_),
      [this](std::vector<std::string> paths) {
        // The drop is finished first; the files are added on the next turn of the loop.
        Later([this, paths = std::move(paths)] {
          // Passes through Enter as well, since a page read may be under way when that turn comes.
          // The paths are copied here, because inside this lambda its captures are const.
          Enter([this, paths] { dlg_.queue->AddDroppedFiles(paths); });
        });
      },
      // Under this target the page sees no drag events, so it is told while local files hover.
      [this](bool hovering) {
        if (page_) {
          // The typeof test makes this harmless on a page that does not define the function. For
          // hovering files the script ends in SetDropHover(true).
          page_->RunScript(std::string("typeof SetDropHover === 'function' && SetDropHover(") +
                           (hovering ? "true" : "false") + ")");
        }
      });
}

void MainWindow::WatchSignals() {
  for (int number : {SIGTERM, SIGINT}) {
    // GLib calls this from the main loop and not from the signal handler itself, so it may run
    // ordinary code.
    signalWatches_.push_back(g_unix_signal_add(
        number,
        [](gpointer self) -> gboolean {
          static_cast<MainWindow*>(self)->Close(false);
          // Keeps the source alive, so that a second signal is caught too and the stored id is
          // still valid for the destructor's g_source_remove.
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

// The gate for window events. Work that arrives during a page read is queued in order of arrival;
// otherwise it runs at once, inside the caller.
void MainWindow::Enter(std::function<void()> work) {
  if (page_ && page_->Reading()) {
    deferred_.push_back(std::move(work));
    return;
  }
  try {
    work();
  } catch (...) {
    g_printerr("ostrel: a window handler failed\n");
  }
}

void MainWindow::RunDeferred() {
  // Tested before each item, because one of them may start a read of its own; the rest then wait
  // until that hold is lifted.
  while (!deferred_.empty() && !(page_ && page_->Reading())) {
    // Taken out of the queue before it runs, since the work may itself add to deferred_ and move
    // its elements.
    std::function<void()> work = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    Enter(std::move(work));
  }
}

void MainWindow::Close(bool exitCommand) {
  Enter([this, exitCommand] {
    // Checked when the work runs and not when closing was asked for, so two requests queued during
    // one read do not close twice.
    if (dlg_.services.closing || ended_)
      return;
    if (exitCommand) {
      dlg_.OnExitCommand();
    } else {
      dlg_.OnCancel();
    }
  });
}

void MainWindow::Later(std::function<void()> work) {
  // self_ serves as a sign of life: the weak pointer expires when the destructor resets it, and
  // the work is then skipped without touching the window.
  RunSoon([alive = std::weak_ptr<MainWindow*>(self_), work = std::move(work)] {
    if (alive.lock())
      work();
  });
}

// The window's handler runs before the key is passed to the focused web view, so TRUE keeps a key
// from the page and FALSE lets it through.
gboolean MainWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const GdkModifierType modifiers =
      GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  // Esc and F5 never reach the page or its shortcuts: the window stays and the page is not
  // reloaded.
  if (event->keyval == GDK_KEY_Escape || event->keyval == GDK_KEY_F5)
    return TRUE;
  if (modifiers == 0 && event->keyval == GDK_KEY_F10) {
    gtk_button_clicked(GTK_BUTTON(window->menuButton_));  // the window's menu
    return TRUE;
  }
  if (modifiers == 0 && event->keyval == GDK_KEY_F1) {
    window->Enter([window] { window->ShowAbout(); });
    return TRUE;
  }
  // Ctrl+Q ends the program as the context menu's "Выход" does, in any keyboard layout.
  if (modifiers == GDK_CONTROL_MASK && LatinKey(event) == GDK_KEY_q) {
    window->Close(true);
    return TRUE;
  }
  return FALSE;
}

gboolean MainWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  // The window goes away when the closing steps end the modal run.
  static_cast<MainWindow*>(self)->Close(false);
  // TRUE stops GTK from destroying the window at once, which also covers a close request that was
  // deferred or that the dialog object turns down.
  return TRUE;
}

gboolean MainWindow::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                   WebKitHitTestResult*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // WebKit's own entries, such as reload and back, are removed, and the exit command is the one
  // item left.
  webkit_context_menu_remove_all(menu);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                       G_ACTION(window->exitAction_), "Выход", nullptr));
  // FALSE lets the changed menu appear; TRUE would suppress it.
  return FALSE;
}

void MainWindow::OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Ostrel");
  webkit_application_info_set_version(info, OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(OnCreateAutomationView), self);
}

WebKitWebView* MainWindow::OnCreateAutomationView(WebKitAutomationSession*, gpointer self) {
  // An automation session asks for a view to drive and gets the window's existing one, so it works
  // on the real page and no second view is made.
  return static_cast<MainWindow*>(self)->view_;
}

std::optional<std::string> MainWindow::ChooseImageFile() {
  return dialogs_->ChooseImageFile();
}

std::optional<std::string> MainWindow::ChooseFolder() {
  return dialogs_->ChooseFolder();
}

void MainWindow::ShowError(const std::string& caption, const std::string& text) {
  // GTK expects valid UTF-8, and a caption or text may hold a file name in other bytes.
  dialogs_->ShowError(ValidUtf8(caption), ValidUtf8(text));
}

void MainWindow::ShowAbout() {
  dialogs_->ShowAbout();
}

void MainWindow::OpenWithDefaultProgram(const std::string& pathOrAddress) {
  TryOpenWithDefaultProgram(pathOrAddress);
}

bool MainWindow::TryOpenWithDefaultProgram(const std::string& pathOrAddress) {
  // Paths and addresses are both accepted: "/a/b.jpg" becomes a file URI, while an address with a
  // scheme is launched unchanged.
  const std::string uri = UriFor(pathOrAddress);
  GdkAppLaunchContext* context =
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_)));
  GError* error = nullptr;
  const gboolean started =
      g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
  // The reason for a failure is dropped; the caller learns only whether the launch succeeded.
  g_clear_error(&error);
  g_object_unref(context);
  return started;
}

void MainWindow::SetCaption(const std::string& caption) {
  gtk_window_set_title(window_, ValidUtf8(caption).c_str());
}

void MainWindow::SetWaitCursor(bool wait) {
  // Counts nested requests: after true, true, false the depth is 1 and the wait cursor stays until
  // the second false. Calls therefore have to come in pairs.
  waitCursorDepth_ += wait ? 1 : -1;
  GdkCursor* cursor =
      waitCursorDepth_ > 0
          ? gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(window_)), "wait")
          : nullptr;
  for (GtkWidget* widget : {GTK_WIDGET(window_), GTK_WIDGET(view_)}) {
    // A widget that is not realized yet has no GdkWindow and is passed over. A null cursor brings
    // back the inherited one.
    if (GdkWindow* surface = gtk_widget_get_window(widget))
      gdk_window_set_cursor(surface, cursor);
  }
  if (cursor)
    g_object_unref(cursor);
}

void MainWindow::HandleOneMessage() {
  // TRUE makes this wait until there is an event to handle; a caller that must not block asks
  // MessageWaiting first.
  g_main_context_iteration(nullptr, TRUE);
}

bool MainWindow::MessageWaiting() {
  return g_main_context_pending(nullptr);
}

// Ends the modal run and may be called more than once; the window state is saved the first time,
// before the window is hidden.
void MainWindow::EndDialog() {
  if (!ended_)
    SaveWindowState();
  // Set before any loop is quit. RunModal reads it to skip its loop if the end came before that
  // loop started.
  ended_ = true;
  gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
  // The dialogs' loops run inside the modal loop, so they have to end as well before RunModal can
  // return.
  dialogs_->CancelAll();
  if (modalLoop_ && g_main_loop_is_running(modalLoop_))
    g_main_loop_quit(modalLoop_);
}

void MainWindow::SaveWindowState() {
  WindowState state;
  // Saves the size from before maximising along with the maximised flag, so the next start can
  // restore both.
  std::tie(state.width, state.height) = normalSize_;
  state.maximized = gtk_window_is_maximized(window_);
  state.Save(dlg_.paths.windowStateFile);
}

void MainWindow::PresentWindow() {
  if (ended_)
    return;
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
  // After the main window, or an open dialog would end up behind it.
  dialogs_->PresentNewest();
}

void MainWindow::InhibitSuspend(bool inhibit) {
  GtkApplication* application = options_.application;
  if (!application || !g_application_get_is_registered(G_APPLICATION(application)))
    return;
  // A cookie of 0 means that nothing is held. Repeated calls with the same value change nothing,
  // and if GTK returned 0 for a failed request, the next call tries again.
  if (inhibit && inhibitCookie_ == 0) {
    inhibitCookie_ = gtk_application_inhibit(application, window_, GTK_APPLICATION_INHIBIT_SUSPEND,
                                             "Идёт загрузка изображений");
  } else if (!inhibit && inhibitCookie_ != 0) {
    gtk_application_uninhibit(application, inhibitCookie_);
    inhibitCookie_ = 0;
  }
}

void MainWindow::Notify(const std::string& title, const std::string& body) {
  GtkApplication* application = options_.application;
  if (!application || !g_application_get_is_registered(G_APPLICATION(application)))
    return;
  GNotification* notification = g_notification_new(ValidUtf8(title).c_str());
  g_notification_set_body(notification, ValidUtf8(body).c_str());
  // The fixed id makes a new notification replace the previous one instead of adding to a pile.
  g_application_send_notification(G_APPLICATION(application), "upload", notification);
  g_object_unref(notification);
}

}  // namespace ostrel
