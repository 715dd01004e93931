#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loop/shell.h"
#include "shell/common/web_page.h"
#include "shell/gtk3/dialogs.h"
#include "shell/gtk3/drop_target.h"
#include "ui/bridge_page.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {

// The one window of the program: a GTK window whose whole client area is the web view of
// the page. It hands the page and itself (as the `Shell`) to the main window object and
// turns what the desktop does to the window into the object's handlers: clicks in the page,
// posted messages, the close button, SIGTERM and SIGINT, the context menu's "Выход", dropped
// files and the About entry of the window's menu.
class MainWindow final : public Shell {
 public:
  struct Options {
    GtkApplication* application = nullptr;  // may be null
    bool automation = false;                // let WebKitWebDriver drive the view
  };

  MainWindow(COstrelDlg& dlg, Options options);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window, loads the page and runs until the dialog ends.
  void RunModal();

  std::optional<std::string> ChooseImageFile() override;
  std::optional<std::string> ChooseFolder() override;
  void ShowError(const std::string& caption, const std::string& text) override;
  void ShowAbout() override;
  void OpenWithDefaultProgram(const std::string& pathOrAddress) override;
  bool TryOpenWithDefaultProgram(const std::string& pathOrAddress) override;
  void SetCaption(const std::string& caption) override;
  void SetWaitCursor(bool wait) override;
  void HandleOneMessage() override;
  bool MessageWaiting() override;
  void EndDialog() override;
  void PresentWindow() override;
  void InhibitSuspend(bool inhibit) override;
  void Notify(const std::string& title, const std::string& body) override;

 private:
  struct MessageWake;

  void BuildWindow();
  void BuildView();
  void AddMenu(GtkWidget* headerBar);
  void AddKeyFilter();
  void AddDropTarget();
  void WatchSignals();
  // Runs `work` now, or once the synchronous page read under way has its answer, so that no
  // handler starts inside another's read.
  void Enter(std::function<void()> work);
  void RunDeferred();
  // The closing steps, once: OnExitCommand for "Выход", else OnCancel (the close button and
  // the signals).
  void Close(bool exitCommand);
  // Remembers the size and the maximised state for the next start.
  void SaveWindowState();
  // Runs `work` later on the UI thread unless the window is gone by then.
  void Later(std::function<void()> work);

  // The window's own key handling, before the focused view's.
  static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer self);
  static WebKitWebView* OnCreateAutomationView(WebKitAutomationSession* session, gpointer self);
  static void OnAutomationStarted(WebKitWebContext* context, WebKitAutomationSession* session,
                                  gpointer self);

  COstrelDlg& dlg_;
  Options options_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<WebPage> host_;
  std::unique_ptr<BridgePage> page_;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<FileDropTarget> dropTarget_;
  GtkWidget* menuButton_ = nullptr;
  std::pair<int, int> normalSize_;  // width and height while not maximised
  GSimpleAction* exitAction_ = nullptr;
  GMainLoop* modalLoop_ = nullptr;
  bool ended_ = false;
  int waitCursorDepth_ = 0;
  guint inhibitCookie_ = 0;
  gulong automationHandler_ = 0;
  std::vector<guint> signalWatches_;
  std::vector<std::function<void()>> deferred_;
  std::shared_ptr<MessageWake> wake_;
  std::shared_ptr<MainWindow*> self_;  // cleared when the window goes, for late callbacks
};

}  // namespace ostrel
