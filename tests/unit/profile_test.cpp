/*
 * Checks the profile that keeps settings in a key file and the password in a vault. Each test
 * builds profiles over the same sandbox path and the same vault content, so a second profile sees
 * what the first one left. The tests then read the raw file as well as the values, to show that
 * the password stays out of it. Damaged files are written by hand to show what can still be read
 * and when the file is rewritten.
 */
#include "app/profile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "sandbox.h"

namespace ostrel::test {
namespace {

// A vault in memory; `reachable` false plays a session without a Secret Service.
struct MemoryVault : PasswordVault {
  // Points to content owned by the fixture, which therefore outlives the vault and can be
  // inspected after the profile has taken ownership of it.
  std::optional<std::string>* stored;
  bool reachable;
  MemoryVault(std::optional<std::string>* into, bool canReach)
      : stored(into), reachable(canReach) {}
  bool Store(const std::string& password) override {
    if (!reachable)
      return false;
    *stored = password;
    return true;
  }
  // An unreachable vault and an empty one give the same answer, so only Store tells the caller
  // that there is no vault.
  std::optional<std::string> Lookup() override { return reachable ? *stored : std::nullopt; }
  void Clear() override {
    if (reachable)
      stored->reset();
  }
};

class ProfileTest : public ::testing::Test {
 protected:
  std::string path() const { return sandbox.Path("config/TALVERMARK/ostrel.conf"); }
  // Every profile gets a new vault object over the same content, much as a restarted program would
  // find its old password.
  Profile MakeProfile(bool reachable = true) {
    return Profile(path(), std::make_unique<MemoryVault>(&vaultContent, reachable));
  }
  std::string KeyFile() const { return sandbox.ReadFile("config/TALVERMARK/ostrel.conf"); }

  Sandbox sandbox;
  std::optional<std::string> vaultContent;
};

TEST_F(ProfileTest, AnEmptyProfileGivesTheCallersDefaults) {
  Profile profile = MakeProfile();
  EXPECT_EQ(profile.ReadInt("key5", 10), 10);
  EXPECT_EQ(profile.ReadString("key4", "http://default/"), "http://default/");
  EXPECT_EQ(profile.ReadPassword(), "");
  // Reading with defaults must not create the file.
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(ProfileTest, ValuesSurviveARoundTripInAPrivateFile) {
  {
    // The block ends this profile before the next one is made, so the values below come from the
    // file and the vault, not from its memory.
    Profile profile = MakeProfile();
    profile.WriteString("key1", "Анна \"a\\b\" =x\n");
    profile.WriteInt("key3", 1);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int as a
    // literal.
    profile.WriteInt("key5", -2147483647 - 1);
    profile.WritePassword("p@ss word");
  }
  Profile profile = MakeProfile();
  EXPECT_EQ(profile.ReadString("key1", ""), "Анна \"a\\b\" =x\n");
  EXPECT_EQ(profile.ReadInt("key3", 0), 1);
  EXPECT_EQ(profile.ReadInt("key5", 0), -2147483647 - 1);
  EXPECT_EQ(profile.ReadPassword(), "p@ss word");
  EXPECT_EQ(KeyFile().find("p@ss"), std::string::npos);
  // In place of the password, key2 holds only the marker that sends the reader to the vault.
  EXPECT_NE(KeyFile().find(std::string("key2=") + Profile::kProtectedMarker), std::string::npos);
  struct stat status {};
  ASSERT_EQ(stat(path().c_str(), &status), 0);
  // The mask drops the file type bits, leaving read and write for the owner and nothing for
  // others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, APlainTextPasswordIsReadAndStoredProtectedAtTheNextWrite) {
  sandbox.WriteFile("config/TALVERMARK/ostrel.conf", "[sect1]\nkey2=old-secret\n");
  Profile profile = MakeProfile();
  // A key2 without the marker is taken as the password itself, and reading alone does not move it
  // to the vault.
  EXPECT_EQ(profile.ReadPassword(), "old-secret");
  profile.WritePassword(profile.ReadPassword());
  EXPECT_EQ(vaultContent, "old-secret");
  EXPECT_EQ(KeyFile().find("old-secret"), std::string::npos);
  EXPECT_EQ(profile.ReadPassword(), "old-secret");
}

TEST_F(ProfileTest, WithoutAVaultThePasswordIsNotStoredAndTheJournalHearsOnce) {
  sandbox.WriteFile("config/TALVERMARK/ostrel.conf", "[sect1]\nkey2=old-secret\n");
  Profile profile = MakeProfile(false);
  std::vector<std::string> reports;
  profile.SetReport([&](const std::string& text) { reports.push_back(text); });
  profile.WritePassword("first");
  profile.WriteString("key2", "second");  // key2 always goes through the vault
  // Two writes fail, but only the first is reported.
  EXPECT_EQ(reports, std::vector<std::string>{Profile::kNoVaultReport});
  // The failed write also removes the old plain text from the file, so nothing is left to read.
  EXPECT_EQ(profile.ReadPassword(), "");
  for (const char* secret : {"first", "second", "old-secret"}) {
    EXPECT_EQ(KeyFile().find(secret), std::string::npos) << secret;
  }
}

TEST_F(ProfileTest, AnEmptyPasswordClearsTheVault) {
  Profile profile = MakeProfile();
  profile.WritePassword("secret");
  profile.WritePassword("");
  EXPECT_EQ(vaultContent, std::nullopt);
  EXPECT_EQ(profile.ReadPassword(), "");
}

TEST_F(ProfileTest, ACorruptFileGivesDefaultsAndIsNotRewrittenUntilASave) {
  const char bytes[] = "\x00\x01garbage\xFF\n[sect1\nkey5\n";
  // The length comes from the array because the first byte is a NUL, which would end a C string at
  // once. The 1 taken off is the closing NUL.
  const std::string garbage(bytes, sizeof bytes - 1);
  sandbox.WriteFile("config/TALVERMARK/ostrel.conf", garbage);
  Profile profile = MakeProfile();
  EXPECT_EQ(profile.ReadInt("key5", 10), 10);
  EXPECT_EQ(profile.ReadString("key4", "d"), "d");
  EXPECT_EQ(KeyFile(), garbage);
  // The first write replaces the unreadable content with a file that reads normally again.
  profile.WriteInt("key5", 20);
  EXPECT_EQ(profile.ReadInt("key5", 10), 20);
}

TEST_F(ProfileTest, SavingIntoADamagedFileKeepsTheKeysThatStillRead) {
  // The junk lines stand between good keys, so reading has to go on after them to reach key5. The
  // key1 in [other] must not replace the one in [sect1].
  const std::string damaged =
      "[sect1]\nkey1=ann\nthis line is no key\nkey5=25\n\xFF\xFE\n[other]\nkey1=x\n";
  sandbox.WriteFile("config/TALVERMARK/ostrel.conf", damaged);
  Profile profile = MakeProfile();
  EXPECT_EQ(profile.ReadString("key1", ""), "ann");
  // Reading leaves the damage in place, and only the write below may change the file.
  EXPECT_EQ(KeyFile(), damaged);
  profile.WriteString("key4", "http://new/");
  EXPECT_EQ(profile.ReadString("key1", ""), "ann");
  EXPECT_EQ(profile.ReadInt("key5", 10), 25);
  EXPECT_EQ(profile.ReadString("key4", ""), "http://new/");
}

}  // namespace
}  // namespace ostrel::test
