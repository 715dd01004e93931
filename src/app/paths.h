#pragma once

#include <string>

namespace ostrel {

// Where the program finds and keeps its files. The page template lies beside the
// executable; the journal and the queue live in the per-user data folder.
struct AppPaths {
  std::string appDir;            // folder of the executable, no trailing "/"
  std::string appName;           // the executable's file name without its extension
  std::string designDir;         // appDir + "/Design"
  std::string dataDir;           // $XDG_DATA_HOME/TALVERMARK/<appName>
  std::string logDir;            // dataDir + "/Log"
  std::string uploadDir;         // dataDir + "/Upload"
  std::string profileFile;       // $XDG_CONFIG_HOME/TALVERMARK/<appName>.conf
  std::string installationFile;  // appDir + "/ostrel.ini"

  static AppPaths ForExecutable(const std::string& executablePath);
};

}  // namespace ostrel
