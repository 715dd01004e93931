/*
 * Derives the program's paths from one root by joining strings: nothing is created on disk, and
 * `root` comes without a trailing slash.
 */
#include "app_paths_in.h"

namespace ostrel::test {

AppPaths AppPathsIn(const std::string& root) {
  AppPaths paths;
  paths.appDir = root + "/app";
  paths.appName = "ostrel";
  paths.designDir = paths.appDir + "/Design";
  paths.dataDir = root + "/data";
  paths.logDir = paths.dataDir + "/Log";
  paths.uploadDir = paths.dataDir + "/Upload";
  paths.profileFile = root + "/config/ostrel.conf";
  paths.installationFile = paths.appDir + "/ostrel.ini";
  return paths;
}

}  // namespace ostrel::test
