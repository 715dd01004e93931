#include "shell/common/ostrel_app.h"

#include <clocale>
#include <cstdio>

#include "app/command_line.h"
#include "app/paths.h"
#include "shell/common/toolkit.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {

namespace {

// The installed desktop entry is named after it, which ties the notifications to it.
constexpr char kApplicationId[] = "com.talvermark.Ostrel";
constexpr char kApplicationName[] = "Ostrel";

std::string ExecutablePath() {
  char* path = g_file_read_link("/proc/self/exe", nullptr);
  std::string result = path ? path : "";
  g_free(path);
  return result;
}

}  // namespace

COstrelApp::COstrelApp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    arguments_.emplace_back(argv[i]);
}

COstrelApp::~COstrelApp() {
  if (application_)
    g_object_unref(application_);
}

bool COstrelApp::InitInstance() {
  const CommandLine commandLine = ParseCommandLine(arguments_);
  // Answered before GTK starts: no window, no display, no word to a running instance.
  if (!commandLine.unknownOption.empty()) {
    std::fputs(UnknownOptionText(commandLine.unknownOption).c_str(), stderr);
    exitStatus_ = 2;
    return false;
  }
  if (commandLine.showHelp || commandLine.showVersion) {
    std::fputs((commandLine.showHelp ? HelpText() : VersionText()).c_str(), stdout);
    return false;
  }
  // There is no component registry or embedding host here: those switches are done.
  if (commandLine.endAtOnce)
    return false;

  setlocale(LC_ALL, "");
  // WebKit's sandbox cannot set up its namespaces for the root user; the web content
  // process then runs unconfined, as it would for root anyway.
  if (geteuid() == 0)
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
  // The program's name for the desktop: the window class (the desktop entry's
  // StartupWMClass) and the recent files' "ostrel %u"; without it GTK builds that command
  // from nothing.
  g_set_prgname("ostrel");
  g_set_application_name(kApplicationName);
  if (!OpenDisplay()) {
    g_printerr("ostrel: cannot open the display\n");
    exitStatus_ = 1;
    return false;
  }
  // Our own application object, for the desktop's notifications and the suspend inhibitor;
  // the single-instance check is ours, so it must not be unique on the bus. Without a
  // session bus the program runs all the same.
  application_ = gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE);
  g_application_register(G_APPLICATION(application_), nullptr, nullptr);

  RunWindow(commandLine.webDriverAutomation);
  return false;
}

void COstrelApp::RunWindow(bool automation) {
  COstrelDlg dlg(AppPaths::Locate(ExecutablePath(), OSTREL_SYSCONF_DIR));
  AddIconFolder(dlg.paths.appDir);
  gtk_window_set_default_icon_name("ostrel");

  dlg.instanceChecker.TakeStartupLock();
  if (dlg.instanceChecker.PreviousInstanceRunning()) {
    dlg.instanceChecker.ActivatePreviousInstance();
    return;
  }
  RunMainWindow(dlg, application_, automation);
}

int COstrelApp::ExitInstance() {
  return exitStatus_;
}

}  // namespace ostrel
