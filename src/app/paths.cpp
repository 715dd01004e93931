/*
 * Works out the program's folders and file names from the executable's path and the environment.
 * Locate first builds the layout beside the executable and keeps it if its design folder exists;
 * otherwise it takes the installed layout. That one starts from the same ForExecutable result and
 * replaces two members, so the per-user paths are the same in both. No folder is created here.
 */
#include "app/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <glib.h>

#include <cstdlib>

namespace ostrel {

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
    return user->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback below
// the home folder.
std::string XdgFolder(const char* variable, const char* belowHome) {
  // A relative or empty value fails the test for a leading "/" and counts as unset.
  if (const char* value = std::getenv(variable); value && value[0] == '/')
    return value;
  return HomeFolder() + belowHome;
}

}  // namespace

AppPaths AppPaths::ForExecutable(const std::string& executablePath) {
  AppPaths paths;
  const std::size_t slash = executablePath.rfind('/');
  paths.appDir = slash == std::string::npos ? std::string() : executablePath.substr(0, slash);
  std::string fileName =
      slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  // Cuts the last extension only, and a dot in first place is kept: "ostrel.bin" gives "ostrel",
  // ".ostrel" stays whole.
  if (const std::size_t dot = fileName.rfind('.'); dot != std::string::npos && dot > 0) {
    fileName.resize(dot);
  }
  paths.appName = fileName;
  paths.designDir = paths.appDir + "/Design";
  paths.dataDir = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/TALVERMARK/" + paths.appName;
  paths.logDir = paths.dataDir + "/Log";
  paths.uploadDir = paths.dataDir + "/Upload";
  const std::string settingsFolder = XdgFolder("XDG_CONFIG_HOME", "/.config") + "/TALVERMARK/";
  paths.profileFile = settingsFolder + paths.appName + ".conf";
  paths.windowStateFile = settingsFolder + paths.appName + ".window.conf";
  paths.installationFile = paths.appDir + "/ostrel.ini";
  return paths;
}

AppPaths AppPaths::ForInstalledExecutable(const std::string& executablePath,
                                          const std::string& sysconfDir) {
  AppPaths paths = ForExecutable(executablePath);
  // Going up one folder gives the prefix: "/usr/bin/ostrel" has appDir "/usr/bin", so the prefix
  // is "/usr" and the page folder "/usr/share/ostrel/Design".
  const std::size_t slash = paths.appDir.rfind('/');
  const std::string prefix =
      slash == std::string::npos ? std::string() : paths.appDir.substr(0, slash);
  paths.designDir = prefix + "/share/ostrel/Design";
  paths.installationFile = sysconfDir + "/ostrel/ostrel.ini";
  return paths;
}

AppPaths AppPaths::Locate(const std::string& executablePath, const std::string& sysconfDir) {
  AppPaths paths = ForExecutable(executablePath);
  if (g_file_test(paths.designDir.c_str(), G_FILE_TEST_IS_DIR))
    return paths;
  return ForInstalledExecutable(executablePath, sysconfDir);
}

}  // namespace ostrel
