/*
 * Runs the main window on GTK 4 and joins the dialog object to the web page shown in it. RunModal
 * builds the window, the view and the page bridge, attaches them to the dialog object, loads the
 * page and blocks in a main loop until EndDialog quits it. Closing, F1 and dropped files pass
 * through Enter, which puts work off while a page read is waiting and lets RunDeferred run it
 * afterwards. Messages posted on other threads reach the UI thread through a shared wake record
 * that may outlive the window.
 */
#include "shell/gtk4/main_window.h"

#include <glib-unix.h>

#include <csignal>
#include <mutex>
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

// False for a value of another type, for an empty list, and as soon as one entry has no local
// path: two local pictures and one web link give false.
bool OnlyLocalFiles(const GValue* value) {
  auto* list = G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)
                   ? static_cast<GdkFileList*>(g_value_get_boxed(value))
                   : nullptr;
  GSList* files = list ? gdk_file_list_get_files(list) : nullptr;
  bool local = files != nullptr;
  for (GSList* item = files; item && local; item = item->next) {
    char* path = g_file_get_path(G_FILE(item->data));
    local = path != nullptr;
    g_free(path);
  }
  // Only the list cells are freed; the files in it belong to the value.
  g_slist_free(files);
  return local;
}

}  // namespace

// Lets any thread ask for the posted messages to be delivered on the UI thread; one idle
// turn is scheduled at a time.
struct MainWindow::MessageWake {
  // Released before messages are delivered, so a wake asked for during delivery can take it again.
  std::mutex mutex;
  COstrelDlg* dlg = nullptr;  // null once the window is gone
  bool scheduled = false;
};

// self_ holds a pointer to this window, and delayed callbacks keep weak references to it. Once it
// is reset, they can tell that the window is gone.
MainWindow::MainWindow(COstrelDlg& dlg, Options options)
    : dlg_(dlg),
      options_(options),
      wake_(std::make_shared<MessageWake>()),
      self_(std::make_shared<MainWindow*>(this)) {}

MainWindow::~MainWindow() {
  // Goes first, so work still queued by Later finds the window gone and does nothing.
  self_.reset();
  // The default web context outlives this object, and its handler carries a pointer to it.
  if (automationHandler_)
    g_signal_handler_disconnect(webkit_web_context_get_default(), automationHandler_);
  for (guint watch : signalWatches_)
    g_source_remove(watch);
  // The page keeps a reference to the host, so it has to go before the host.
  page_.reset();
  host_.reset();
  if (exitAction_)
    g_object_unref(exitAction_);
  if (window_) {
    // Destroying drops GTK's own hold on the window; the unref then releases the reference taken
    // in BuildWindow.
    gtk_window_destroy(window_);
    g_object_unref(window_);
  }
}

// Returns only after the dialog has ended. The order matters: the view becomes a child of the
// window, the page needs the host, the drop target needs the view, and the dialog object is
// attached when all of them exist.
void MainWindow::RunModal() {
  BuildWindow();
  BuildView();
  host_ = std::make_unique<WebPage>(
      view_, dlg_.ServedFolders(), [this](const std::string& uri) { OpenWithDefaultProgram(uri); });
  page_ = std::make_unique<BridgePage>(
      *host_, BridgePage::Hooks{[this](bool hold) {
                                  // Called around each page read. On release the deferred work is
                                  // scheduled and not run on the spot, because the reader is still
                                  // on the stack and has not yet parsed its answer.
                                  dlg_.HoldEvents(hold);
                                  if (!hold && !deferred_.empty())
                                    Later([this] { RunDeferred(); });
                                },
                                [this](const ClickedElement& element) {
                                  // Clicks arrive through C callbacks, which an exception must not
                                  // unwind, so it is stopped and reported here.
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
  // The callback holds the shared record and not this window, so one that runs late still touches
  // valid memory. Ten posts before the next turn schedule a single delivery: the first sets the
  // flag and the other nine return early.
  dlg_.messages.SetWake([wake = wake_] {
    std::lock_guard lock(wake->mutex);
    if (!wake->dlg || wake->scheduled)
      return;
    wake->scheduled = true;
    RunFirst([wake] {
      COstrelDlg* dlg;
      {
        std::lock_guard inner(wake->mutex);
        // Cleared before delivery, so a message posted while others are being delivered gets a
        // turn of its own.
        wake->scheduled = false;
        dlg = wake->dlg;
      }
      if (dlg)
        dlg->DeliverPostedMessages();
    });
  });

  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  std::string html;
  // If this throws, html stays empty and the window still opens, with an empty page.
  try {
    html = dlg_.OnInitDialog();
  } catch (...) {
    g_printerr("ostrel: the page could not be prepared\n");
  }
  page_->Load(html, PageDocumentUri());
  dlg_.messages.Post(StartupLoadMessage{});

  // The dialog may already have been ended during the steps above. The loop did not exist then, so
  // nothing would quit it if it were started now.
  if (!ended_) {
    modalLoop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(modalLoop_);
    g_main_loop_unref(modalLoop_);
    modalLoop_ = nullptr;
  }

  // The dialog object lives on after this window. It stops waking first, then a turn still queued
  // is made harmless by the null pointer, and last it lets go of the page and the window.
  dlg_.messages.SetWake(nullptr);
  {
    std::lock_guard lock(wake_->mutex);
    wake_->dlg = nullptr;
  }
  dlg_.Attach(nullptr, nullptr);
}

void MainWindow::BuildWindow() {
  window_ = GTK_WINDOW(gtk_window_new());
  // An extra reference keeps the pointer valid until the destructor, even if GTK drops the window
  // earlier.
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, kCaption);
  gtk_window_set_icon_name(window_, "ostrel");
  const WindowState state =
      WindowState::Load(dlg_.paths.windowStateFile, {kDefaultWidth, kDefaultHeight, false});
  // Set for a maximised window too, since this is the size it returns to when the user restores
  // it.
  gtk_window_set_default_size(window_, state.width, state.height);
  if (state.maximized)
    gtk_window_maximize(window_);
  // An application must be registered before it can take windows; without one the window works on
  // its own.
  if (options_.application &&
      g_application_get_is_registered(G_APPLICATION(options_.application))) {
    gtk_window_set_application(window_, options_.application);
  }
  GtkWidget* headerBar = gtk_header_bar_new();
  AddMenu(headerBar);
  gtk_window_set_titlebar(window_, headerBar);
  g_signal_connect(window_, "close-request", G_CALLBACK(OnCloseRequest), this);
  dialogs_ = std::make_unique<Dialogs>(window_);
}

void MainWindow::AddMenu(GtkWidget* headerBar) {
  GSimpleActionGroup* actions = g_simple_action_group_new();
  GSimpleAction* about = g_simple_action_new("about", nullptr);
  g_signal_connect_swapped(about, "activate",
                           G_CALLBACK(+[](MainWindow* self) { self->ShowAbout(); }), this);
  g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(about));
  g_object_unref(about);
  // The prefix given here and the action's name together make the "win.about" that the menu item
  // refers to.
  gtk_widget_insert_action_group(GTK_WIDGET(window_), "win", G_ACTION_GROUP(actions));
  g_object_unref(actions);

  GMenu* menu = g_menu_new();
  g_menu_append(menu, "О программе...", "win.about");
  GtkWidget* button = gtk_menu_button_new();
  gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu));
  gtk_widget_set_tooltip_text(button, "Меню");
  // The button shows only an icon, so screen readers need the label. The -1 ends the argument
  // list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, "Меню", -1);
  gtk_menu_button_set_primary(GTK_MENU_BUTTON(button), TRUE);  // F10 opens it
  g_object_unref(menu);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(headerBar), button);
}

void MainWindow::BuildView() {
  WebKitWebContext* context = webkit_web_context_get_default();
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    automationHandler_ =
        g_signal_connect(context, "automation-started", G_CALLBACK(OnAutomationStarted), this);
  }
  // Both properties can be set only while the view is being constructed, hence g_object_new and
  // not a plain constructor call.
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "is-controlled-by-automation", options_.automation, nullptr));
  WebPage::RegisterScheme();
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The page's files and the previews come through our own scheme; a script in the page
  // reads no local file.
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // Kept as a member because the context menu is refilled around this one action each time it
  // opens.
  exitAction_ = g_simple_action_new("exit", nullptr);
  g_signal_connect_swapped(exitAction_, "activate",
                           G_CALLBACK(+[](MainWindow* self) { self->Close(true); }), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);

  gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  gtk_window_set_child(window_, GTK_WIDGET(view_));
}

void MainWindow::AddKeyFilter() {
  // Esc and F5 never reach the page or its shortcuts: the window stays and the page is not
  // reloaded.
  GtkEventController* keys = gtk_event_controller_key_new();
  // In the capture phase the window gets the key before the focused view, and returning TRUE ends
  // its journey there.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(
      keys, "key-pressed",
      G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType,
                     gpointer) -> gboolean { return key == GDK_KEY_Escape || key == GDK_KEY_F5; }),
      nullptr);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);

  // Ctrl+Q ends the program as the context menu's "Выход" does; F1 shows About. Caught
  // before the page sees them, in any keyboard layout.
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
  const std::pair<const char*, GtkShortcutFunc> bindings[] = {
      {"<Control>q",
       [](GtkWidget*, GVariant*, gpointer self) -> gboolean {
         static_cast<MainWindow*>(self)->Close(true);
         return TRUE;
       }},
      {"F1",
       [](GtkWidget*, GVariant*, gpointer self) -> gboolean {
         auto* window = static_cast<MainWindow*>(self);
         window->Enter([window] { window->ShowAbout(); });
         return TRUE;
       }},
  };
  for (const auto& [trigger, action] : bindings) {
    // Nothing is released afterwards: the shortcut takes over the trigger and the action, and the
    // controller takes over the shortcut.
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(shortcuts),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger),
                         gtk_callback_action_new(action, this, nullptr)));
  }
  gtk_widget_add_controller(GTK_WIDGET(window_), shortcuts);
}

void MainWindow::AddDropTarget() {
  // The view's own drop handling would insert dropped text and links into the page; only
  // our file list target stays, so anything else shows "no drop" and is refused.
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view_));
  // Collected first and removed in a second pass, because removing during the walk would shift the
  // positions and skip a controller.
  std::vector<GtkEventController*> webkitTargets;
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_DROP_TARGET_ASYNC(controller) || GTK_IS_DROP_TARGET(controller)) {
      webkitTargets.push_back(controller);
    }
    // The view still holds the controller, so the collected pointer stays valid until it is
    // removed below.
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  for (GtkEventController* controller : webkitTargets) {
    gtk_widget_remove_controller(GTK_WIDGET(view_), controller);
  }

  GtkDropTarget* files = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  // A link also arrives as a list of files, of files that are no local ones: it is looked
  // at while it hovers and refused.
  gtk_drop_target_set_preload(files, TRUE);
  g_signal_connect(files, "notify::value",
                   G_CALLBACK(+[](GtkDropTarget* target, GParamSpec*, gpointer) {
                     const GValue* value = gtk_drop_target_get_value(target);
                     if (value && !OnlyLocalFiles(value))
                       gtk_drop_target_reject(target);
                   }),
                   nullptr);
  g_signal_connect(files, "drop", G_CALLBACK(OnDrop), this);
  // Under this target the page sees no drag events, so it is told while local files hover:
  // once their list has arrived, until leave, a refusal or the drop ends the current drop.
  // Only a change is sent, so a refused link leaves the page alone.
  auto showHover = +[](GtkDropTarget* target, GParamSpec*, gpointer self) {
    const GValue* value = gtk_drop_target_get_value(target);
    const bool hover = gtk_drop_target_get_current_drop(target) && value && OnlyLocalFiles(value);
    constexpr char kShown[] = "ostrel-drop-hover";
    // The flag on the target records what the page was last told. Local files set it and send
    // true, and leaving clears it and sends false. A link never sets it, so both sides are false
    // and nothing is sent.
    if (hover == (g_object_get_data(G_OBJECT(target), kShown) != nullptr))
      return;
    g_object_set_data(G_OBJECT(target), kShown, hover ? target : nullptr);
    const std::unique_ptr<BridgePage>& page = static_cast<MainWindow*>(self)->page_;
    // The destructor drops the page before the view, so a late notification may find none.
    if (page) {
      page->RunScript(std::string("typeof SetDropHover === 'function' && SetDropHover(") +
                      (hover ? "true" : "false") + ")");
    }
  };
  g_signal_connect(files, "notify::current-drop", G_CALLBACK(showHover), this);
  g_signal_connect(files, "notify::value", G_CALLBACK(showHover), this);
  gtk_widget_add_controller(GTK_WIDGET(view_), GTK_EVENT_CONTROLLER(files));
}

// GLib hands these signals over as ordinary main loop turns, so the handler may run any code. The
// sources stay installed after firing, which keeps their ids valid for the destructor to remove.
void MainWindow::WatchSignals() {
  for (int number : {SIGTERM, SIGINT}) {
    signalWatches_.push_back(g_unix_signal_add(
        number,
        [](gpointer self) -> gboolean {
          static_cast<MainWindow*>(self)->Close(false);
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

// Runs the work now, or queues it while a page read is in progress. A read turns the event loop
// while it waits, and a handler run in the middle would change state under the code that is
// reading. Exceptions end here, since the callers are C callbacks.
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

// Runs the queue in arrival order and checks again before each item, because a read may be under
// way by then. The rest stays queued until that read releases events.
void MainWindow::RunDeferred() {
  while (!deferred_.empty() && !(page_ && page_->Reading())) {
    // Taken off the queue before it runs, since the work may turn the loop and come back to this
    // queue.
    std::function<void()> work = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    Enter(std::move(work));
  }
}

void MainWindow::Close(bool exitCommand) {
  Enter([this, exitCommand] {
    // Tested when the work runs and not when it was asked for, so a close request that was
    // deferred during a read does nothing if the dialog has ended meanwhile.
    if (dlg_.services.closing || ended_)
      return;
    if (exitCommand) {
      dlg_.OnExitCommand();
    } else {
      dlg_.OnCancel();
    }
  });
}

// Runs the work on a later turn of the loop, or not at all if the window has been destroyed by
// then.
void MainWindow::Later(std::function<void()> work) {
  RunSoon([alive = std::weak_ptr<MainWindow*>(self_), work = std::move(work)] {
    if (alive.lock())
      work();
  });
}

gboolean MainWindow::OnCloseRequest(GtkWindow*, gpointer self) {
  // The window goes away when the closing steps end the modal run.
  static_cast<MainWindow*>(self)->Close(false);
  // TRUE keeps GTK from destroying the window itself.
  return TRUE;
}

gboolean MainWindow::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                                   gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  webkit_context_menu_remove_all(menu);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                       G_ACTION(window->exitAction_), "Выход", nullptr));
  // FALSE lets WebKit show the menu, now cut down to the one item; TRUE would suppress it.
  return FALSE;
}

gboolean MainWindow::OnDrop(GtkDropTarget*, const GValue* value, double, double, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  std::vector<std::string> paths;
  auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
  GSList* files = list ? gdk_file_list_get_files(list) : nullptr;
  for (GSList* item = files; item; item = item->next) {
    char* path = g_file_get_path(G_FILE(item->data));
    // With a local picture, a link and a second picture, only the first picture is taken.
    if (!path)
      break;  // not a local file: the list ends here, what came before stays
    paths.emplace_back(path);
    g_free(path);
  }
  g_slist_free(files);
  // The drop is finished first; the files are added on the next turn of the loop.
  window->Later([window, paths = std::move(paths)] {
    window->Enter([window, paths] { window->dlg_.queue->AddDroppedFiles(paths); });
  });
  return TRUE;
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

// Automation drives the view already in the window instead of opening another one.
WebKitWebView* MainWindow::OnCreateAutomationView(WebKitAutomationSession*, gpointer self) {
  return static_cast<MainWindow*>(self)->view_;
}

std::optional<std::string> MainWindow::ChooseImageFile() {
  return dialogs_->ChooseImageFile();
}

std::optional<std::string> MainWindow::ChooseFolder() {
  return dialogs_->ChooseFolder();
}

void MainWindow::ShowError(const std::string& caption, const std::string& text) {
  // GTK accepts only valid UTF-8, so both texts are repaired first.
  dialogs_->ShowError(ValidUtf8(caption), ValidUtf8(text));
}

void MainWindow::ShowAbout() {
  dialogs_->ShowAbout();
}

void MainWindow::OpenWithDefaultProgram(const std::string& pathOrAddress) {
  TryOpenWithDefaultProgram(pathOrAddress);
}

// Returns whether a program could be started. The details of a failure are dropped, so the caller
// has only the result to go by.
bool MainWindow::TryOpenWithDefaultProgram(const std::string& pathOrAddress) {
  const std::string uri = UriFor(pathOrAddress);
  GdkAppLaunchContext* context =
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window_)));
  GError* error = nullptr;
  const gboolean started =
      g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
  g_clear_error(&error);
  g_object_unref(context);
  return started;
}

void MainWindow::SetCaption(const std::string& caption) {
  gtk_window_set_title(window_, ValidUtf8(caption).c_str());
}

void MainWindow::SetWaitCursor(bool wait) {
  // Counts nested waits: after two calls with true and one with false the depth is 1 and the wait
  // cursor stays. The second false brings it to 0 and restores the normal one.
  waitCursorDepth_ += wait ? 1 : -1;
  const char* cursor = waitCursorDepth_ > 0 ? "wait" : nullptr;
  gtk_widget_set_cursor_from_name(GTK_WIDGET(window_), cursor);
  gtk_widget_set_cursor_from_name(GTK_WIDGET(view_), cursor);
}

void MainWindow::HandleOneMessage() {
  // Sleeps until there is something to handle; MessageWaiting tells beforehand whether this would
  // block.
  g_main_context_iteration(nullptr, TRUE);
}

bool MainWindow::MessageWaiting() {
  return g_main_context_pending(nullptr);
}

void MainWindow::EndDialog() {
  // Saved on the first call only, and before the window is hidden, while its size and state can
  // still be read.
  if (!ended_)
    SaveWindowState();
  ended_ = true;
  gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
  // Open dialogs run their own loops inside the modal one, which cannot return until they have.
  dialogs_->CancelAll();
  if (modalLoop_ && g_main_loop_is_running(modalLoop_))
    g_main_loop_quit(modalLoop_);
}

void MainWindow::SaveWindowState() {
  WindowState state;
  // The default size follows the user's resizing while the window is not maximised.
  gtk_window_get_default_size(window_, &state.width, &state.height);
  state.maximized = gtk_window_is_maximized(window_);
  state.Save(dlg_.paths.windowStateFile);
}

void MainWindow::PresentWindow() {
  if (ended_)
    return;
  gtk_window_unminimize(window_);
  gtk_window_present(window_);
  // Comes last, so that an open dialog ends up above the main window.
  dialogs_->PresentNewest();
}

void MainWindow::InhibitSuspend(bool inhibit) {
  GtkApplication* application = options_.application;
  if (!application || !g_application_get_is_registered(G_APPLICATION(application)))
    return;
  // A cookie of 0 means no inhibition is held. Repeated calls with the same value therefore change
  // nothing, and a request that GTK answered with 0 can be tried again.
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
  // The fixed id makes a new notification replace the one before it.
  g_application_send_notification(G_APPLICATION(application), "upload", notification);
  g_object_unref(notification);
}

}  // namespace ostrel
