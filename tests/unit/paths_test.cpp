/*
 * Checks how every folder and settings file is derived from the path of the executable and the
 * environment. The program's own files follow the executable, in one layout for a build tree and
 * another for an installation. The user's data and profile follow the XDG variables, or HOME when
 * those give nothing usable. The last test covers the choice between the two layouts, which needs
 * real folders on disk.
 */
#include "app/paths.h"

#include <gtest/gtest.h>

#include "platform/files/fs.h"
#include "sandbox.h"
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
  EXPECT_EQ(paths.windowStateFile, "/home/u/conf/TALVERMARK/ostrel.window.conf");
}

TEST(AppPaths, FallsBackToTheHomeFolder) {
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  // A relative value is treated as if the variable were not set, so the profile goes to .config
  // under HOME.
  ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
  // The extension is dropped from the name, so ostrel.bin shares its data and profile folders with
  // ostrel.
  const AppPaths paths = AppPaths::ForExecutable("/opt/ostrel/ostrel.bin");
  EXPECT_EQ(paths.appName, "ostrel");
  EXPECT_EQ(paths.dataDir, "/home/u/.local/share/TALVERMARK/ostrel");
  EXPECT_EQ(paths.profileFile, "/home/u/.config/TALVERMARK/ostrel.conf");
}

TEST(AppPaths, AnExecutableWithoutAFolderGivesAnEmptyApplicationFolder) {
  // Without a slash there is no folder to take. The separator is still added when the paths are
  // joined, so the design folder becomes "/Design", at the root.
  const AppPaths paths = AppPaths::ForExecutable("ostrel");
  EXPECT_EQ(paths.appDir, "");
  EXPECT_EQ(paths.appName, "ostrel");
  EXPECT_EQ(paths.designDir, "/Design");
}

TEST(AppPaths, InstalledThePageIsUnderShareAndTheSettingsUnderTheSystemFolder) {
  ScopedEnv data("XDG_DATA_HOME", "/home/u/data");
  const AppPaths paths = AppPaths::ForInstalledExecutable("/usr/bin/ostrel", "/etc");
  EXPECT_EQ(paths.appDir, "/usr/bin");
  EXPECT_EQ(paths.appName, "ostrel");
  // The prefix is the parent of the executable's folder: /usr/bin gives /usr, and the page lies in
  // its share folder.
  EXPECT_EQ(paths.designDir, "/usr/share/ostrel/Design");
  EXPECT_EQ(paths.installationFile, "/etc/ostrel/ostrel.ini");
  EXPECT_EQ(paths.dataDir, "/home/u/data/TALVERMARK/ostrel");
}

// The executable's folder decides: with Design/ beside it the build tree, else installed.
TEST(AppPaths, LocateTakesTheBuildTreeOnlyWhenDesignLiesBesideTheExecutable) {
  Sandbox sandbox;
  MakeDirectories(sandbox.Path("build/Design"));
  MakeDirectories(sandbox.Path("prefix/bin"));
  // A file named Design is no page folder.
  sandbox.WriteFile("prefix/bin/Design", "");

  const AppPaths build = AppPaths::Locate(sandbox.Path("build/ostrel"), "/etc");
  EXPECT_EQ(build.designDir, sandbox.Path("build/Design"));
  EXPECT_EQ(build.installationFile, sandbox.Path("build/ostrel.ini"));

  const AppPaths installed = AppPaths::Locate(sandbox.Path("prefix/bin/ostrel"), "/etc");
  // The prefix moves with the executable, while the system settings folder is the one passed in
  // and does not depend on it.
  EXPECT_EQ(installed.designDir, sandbox.Path("prefix/share/ostrel/Design"));
  EXPECT_EQ(installed.installationFile, "/etc/ostrel/ostrel.ini");
}

}  // namespace
}  // namespace ostrel::test
