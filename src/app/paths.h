#pragma once

#include <string>

namespace ostrel {

// Where the program finds and keeps its files. In the build tree the page template and the
// installation settings lie beside the executable; installed, the page is under
// <prefix>/share/ostrel and the settings under the system's configuration folder. The journal
// and the queue live in the per-user data folder either way.
struct AppPaths {
  std::string appDir;            // folder of the executable, no trailing "/"
  std::string appName;           // the executable's file name without its extension
  std::string designDir;         // appDir + "/Design", or <prefix>/share/ostrel/Design
  std::string dataDir;           // $XDG_DATA_HOME/TALVERMARK/<appName>
  std::string logDir;            // dataDir + "/Log"
  std::string uploadDir;         // dataDir + "/Upload"
  std::string profileFile;       // $XDG_CONFIG_HOME/TALVERMARK/<appName>.conf
  std::string windowStateFile;   // $XDG_CONFIG_HOME/TALVERMARK/<appName>.window.conf
  std::string installationFile;  // appDir + "/ostrel.ini", or <sysconfDir>/ostrel/ostrel.ini

  // The build tree's layout: everything beside the executable.
  static AppPaths ForExecutable(const std::string& executablePath);
  // The installed layout: the executable in <prefix>/bin.
  static AppPaths ForInstalledExecutable(const std::string& executablePath,
                                         const std::string& sysconfDir);
  // The build tree's layout when the executable's folder holds Design/, else the installed one.
  static AppPaths Locate(const std::string& executablePath, const std::string& sysconfDir);
};

}  // namespace ostrel
