// The profile's password against the real Secret Service of the session (gnome-keyring under
// scripts/with-session.sh).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/profile.h"
#include "app/settings_form.h"
#include "dlg_fixture.h"
#include "sandbox.h"

namespace ostrel::test {
namespace {

// Environment variable that hands the profile path to the child process. Where it is unset, the
// child's test skips itself.
constexpr char kChildProfile[] = "OSTREL_NO_SECRET_SERVICE_PROFILE";

// Decides what a missing Secret Service means: a failure inside the test session, a skip
// elsewhere.
bool InTestSession() {
  return std::getenv("OSTREL_IN_SESSION") != nullptr;
}

// True when a Secret Service takes and gives back a password in this session.
bool SecretServiceReachable(const std::string& probePath) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    return false;
  // Uses a key of its own, so the password kept under key2 is not touched. The entry is cleared
  // whether or not it could be read back.
  SecretServiceVault probe("ostrel", probePath, "probe");
  const bool stored = probe.Store("probe");
  const bool readBack = stored && probe.Lookup() == "probe";
  probe.Clear();
  return readBack;
}

// What another Secret Service client (secret-tool) finds under the profile's attributes.
std::string LookUpWithSecretTool(const std::string& profilePath) {
  // The path stands in single quotes for the shell, so it must not contain one itself.
  const std::string command =
      "secret-tool lookup application ostrel profile '" + profilePath + "' key key2";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
    out += buffer;
  return out;
}

class ProfileSecretTest : public DlgFixture {
 protected:
  // Either outcome, FAIL or GTEST_SKIP, keeps the test body from running. The base SetUp comes
  // first because the probe uses the sandbox paths.
  void SetUp() override {
    DlgFixture::SetUp();
    if (!SecretServiceReachable(SandboxPaths().profileFile)) {
      if (InTestSession())
        FAIL() << "the test session has no working Secret Service";
      GTEST_SKIP() << "no Secret Service in this session (run through scripts/with-session.sh)";
    }
  }
  // The Secret Service keeps its entries outside the sandbox, so key2 is cleared here by hand,
  // while the sandbox paths are still in place.
  void TearDown() override {
    SecretServiceVault(SandboxPaths().appName, SandboxPaths().profileFile, "key2").Clear();
    DlgFixture::TearDown();
  }
  std::string KeyFile() const { return sandbox.ReadFile("config/TALVERMARK/ostrel.conf"); }
};

// The writing Profile is gone before the dialog is made, so the values come from what was stored.
// The password mixes Cyrillic, both kinds of quotes, a backslash and spaces to show that none of
// them is lost on the way.
TEST_F(ProfileSecretTest, EveryKeyRoundTripsAndThePasswordLivesOnlyInTheSecretService) {
  const std::string password = "Пароль 'с' \"кавычками\" \\ и пробелом";
  {
    Profile profile(SandboxPaths().profileFile);
    profile.WriteString("key1", "анна");
    profile.WritePassword(password);
    profile.WriteInt("key3", 1);
    profile.WriteString("key4", "http://auth.example/");
    profile.WriteInt("key5", 25);
    profile.WriteInt("key6", 0);
    profile.WriteInt("key7", 1);
  }
  MakeDlg();
  EXPECT_EQ(dlg->form->authLogin, "анна");
  EXPECT_EQ(dlg->form->authPassword, password);
  EXPECT_EQ(dlg->form->saveLoginPassword, 1);
  EXPECT_EQ(dlg->form->authServer, "http://auth.example/");
  EXPECT_EQ(dlg->form->settings.lastLogRecords, 25);
  EXPECT_EQ(dlg->form->settings.ftpPassive, 0);
  EXPECT_EQ(dlg->form->settings.useHttp, 1);

  EXPECT_EQ(KeyFile().find("Пароль"), std::string::npos);
  // The key file still has a key2 line, but with the marker in place of the password.
  EXPECT_NE(KeyFile().find(std::string("key2=") + Profile::kProtectedMarker), std::string::npos);
  EXPECT_EQ(LookUpWithSecretTool(SandboxPaths().profileFile), password);

  dlg->form->profile.WritePassword("");
  EXPECT_EQ(LookUpWithSecretTool(SandboxPaths().profileFile), "");
  EXPECT_EQ(Profile(SandboxPaths().profileFile).ReadPassword(), "");
}

TEST_F(ProfileSecretTest, APlainTextPasswordOfAnEarlierVersionIsStoredProtectedAtTheNextWrite) {
  sandbox.WriteFile("config/TALVERMARK/ostrel.conf", "[sect1]\nkey1=ann\nkey2=old-pw\nkey3=1\n");
  MakeDlg();
  EXPECT_EQ(dlg->form->authPassword, "old-pw");
  // Writing the value just read moves it: the plain text leaves the key file and the Secret
  // Service gets it. The second dialog then has to read it back from there.
  dlg->form->profile.WritePassword(dlg->form->authPassword);
  EXPECT_EQ(KeyFile().find("old-pw"), std::string::npos);
  EXPECT_EQ(LookUpWithSecretTool(SandboxPaths().profileFile), "old-pw");
  MakeDlg();
  EXPECT_EQ(dlg->form->authPassword, "old-pw");
}

TEST(ProfileWithoutSecretService, ThePasswordIsNotStoredAndTheJournalSaysSoOnce) {
  // This process may already be connected to a session bus; the case runs in a child of the
  // test program that is given a bus address nobody listens on.
  Sandbox sandbox;
  const std::string profilePath = sandbox.Path("ostrel.conf");
  const std::string reportFile = sandbox.Path("reports.txt");
  // The path through this process's id names the running test program; /proc/self would name
  // whatever process resolves it. The filter matches the child's suite and not this one, so the
  // child does not start another child.
  const std::string command =
      "env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=" + sandbox.Path("no-bus") + " " +
      kChildProfile + "='" + profilePath + "' /proc/" + std::to_string(getpid()) +
      "/exe --gtest_filter=ProfileWithoutSecretServiceChild.* "
      "> '" +
      reportFile + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sandbox.ReadFile("reports.txt");
  // A skipped test also exits with 0, so the exit status alone would not show that the child's
  // body ran. The count of one passed test does.
  EXPECT_NE(sandbox.ReadFile("reports.txt").find("[  PASSED  ] 1 test"), std::string::npos)
      << sandbox.ReadFile("reports.txt");
  const std::string keyFile = sandbox.ReadFile("ostrel.conf");
  EXPECT_EQ(keyFile.find("secret-one"), std::string::npos) << keyFile;
  EXPECT_EQ(keyFile.find("old-plain"), std::string::npos) << keyFile;
}

TEST(ProfileWithoutSecretServiceChild, WritesTwice) {
  const char* profilePath = std::getenv(kChildProfile);
  if (!profilePath)
    GTEST_SKIP() << "runs only as the child of ProfileWithoutSecretService";
  std::FILE* legacy = std::fopen(profilePath, "w");
  ASSERT_NE(legacy, nullptr);
  std::fputs("[sect1]\nkey2=old-plain\n", legacy);
  std::fclose(legacy);

  Profile profile(profilePath);
  std::vector<std::string> reports;
  // Set before the writes, so that the report of the first one is caught.
  profile.SetReport([&](const std::string& text) { reports.push_back(text); });
  EXPECT_EQ(profile.ReadPassword(), "old-plain");
  profile.WritePassword("secret-one");
  profile.WritePassword("secret-two");
  // Two failed writes give one report. The plain password is gone after them as well, so the read
  // below returns an empty string and not old-plain.
  EXPECT_EQ(reports, std::vector<std::string>{Profile::kNoVaultReport});
  EXPECT_EQ(profile.ReadPassword(), "");
}

}  // namespace
}  // namespace ostrel::test
