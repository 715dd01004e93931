#include "app/paths.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace ostrel::test {
namespace {

TEST(AppPaths, DesignBesideTheExecutableDataInTheUsersFolders) {
  ScopedEnv data("XDG_DATA_HOME", "/home/u/data");
  ScopedEnv config("XDG_CONFIG_HOME", "/home/u/conf");
  const AppPaths paths = AppPaths::ForExecutable("/opt/ostrel/bin/ostrel");
  EXPECT_EQ(paths.appDir, "/opt/ostrel/bin");
  EXPECT_EQ(paths.appName, "ostrel");
  EXPECT_EQ(paths.designDir, "/opt/ostrel/bin/Design");
  EXPECT_EQ(paths.installationFile, "/opt/ostrel/bin/ostrel.ini");
  EXPECT_EQ(paths.dataDir, "/home/u/data/TALVERMARK/ostrel");
  EXPECT_EQ(paths.logDir, "/home/u/data/TALVERMARK/ostrel/Log");
  EXPECT_EQ(paths.uploadDir, "/home/u/data/TALVERMARK/ostrel/Upload");
  EXPECT_EQ(paths.profileFile, "/home/u/conf/TALVERMARK/ostrel.conf");
}

TEST(AppPaths, FallsBackToTheHomeFolder) {
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
  const AppPaths paths = AppPaths::ForExecutable("/opt/ostrel/ostrel.bin");
  EXPECT_EQ(paths.appName, "ostrel");
  EXPECT_EQ(paths.dataDir, "/home/u/.local/share/TALVERMARK/ostrel");
  EXPECT_EQ(paths.profileFile, "/home/u/.config/TALVERMARK/ostrel.conf");
}

TEST(AppPaths, AnExecutableWithoutAFolderGivesAnEmptyApplicationFolder) {
  const AppPaths paths = AppPaths::ForExecutable("ostrel");
  EXPECT_EQ(paths.appDir, "");
  EXPECT_EQ(paths.appName, "ostrel");
  EXPECT_EQ(paths.designDir, "/Design");
}

}  // namespace
}  // namespace ostrel::test
