// Local time, folders, file URLs and temporary files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/files/fs.h"
#include "platform/files/temp_file.h"
#include "platform/text/file_url.h"
#include "platform/text/local_time.h"
#include "sandbox.h"
#include "scoped_env.h"

namespace ostrel::test {
namespace {

TEST(LocalTime, FormatsTheMomentInLocalTime) {
  ScopedEnv zone("TZ", "UTC");
  const std::int64_t moment = 1204726029;  // 5 March 2008, 14:07:09 UTC
  EXPECT_EQ(FormatLocalTime(moment, "%d.%m.%Y %H:%M:%S"), "05.03.2008 14:07:09");
  EXPECT_EQ(FormatLocalTime(moment, "/log_%d.%m.%Y.txt"), "/log_05.03.2008.txt");
  ScopedEnv moscow("TZ", "MSK-3");
  // A POSIX TZ offset counts westward, so "MSK-3" is three hours ahead of UTC and 14:07 becomes
  // 17:07.
  EXPECT_EQ(FormatLocalTime(moment, "%H:%M"), "17:07");
}

TEST(LocalTime, ATextLongerThan127CharactersGivesNothing) {
  // The format has no percent signs, so its length is the length of the result. At 127 characters
  // the text comes back whole, and one more gives an empty text, not a shortened one.
  EXPECT_EQ(FormatLocalTime(0, std::string(127, 'a').c_str()), std::string(127, 'a'));
  EXPECT_EQ(FormatLocalTime(0, std::string(128, 'a').c_str()), "");
}

TEST(FileUrl, EncodesWhatAUrlPathCannotCarry) {
  // Encoding works on UTF-8 bytes, so one Cyrillic letter gives two escapes. The percent sign is
  // encoded as well, or "50%" in a name would read as the start of an escape.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/ostrel", "file:///opt/ostrel"},
      {"/a b/c#1/50%/q?.jpg", "file:///a%20b/c%231/50%25/q%3F.jpg"},
      {"/фото", "file:///%D1%84%D0%BE%D1%82%D0%BE"},
      {"/O'Brien (2)/x~y_z-1.jpg", "file:///O'Brien%20(2)/x~y_z-1.jpg"},
      {"/a\"<b>", "file:///a%22%3Cb%3E"},
  };
  for (const auto& [path, url] : cases)
    EXPECT_EQ(FileUrl(path), url) << path;
  // A relative path is completed with the current folder, as a file URL needs an absolute one.
  EXPECT_EQ(FileUrl("rel"), "file://" + std::filesystem::current_path().string() + "/rel");
}

TEST(MakeDirectories, CreatesMissingParentsAndIgnoresFailures) {
  Sandbox sandbox;
  MakeDirectories(sandbox.Path("data/TALVERMARK/ostrel/Log"));
  EXPECT_TRUE(std::filesystem::is_directory(sandbox.Path("data/TALVERMARK/ostrel/Log")));
  MakeDirectories(sandbox.Path("data/TALVERMARK/ostrel/Log"));  // exists: nothing happens
  sandbox.WriteFile("file", "x");
  // The parent is a regular file, so no folder can be made below it. The call reports nothing, and
  // the only evidence is on disk.
  MakeDirectories(sandbox.Path("file/below"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.Path("file/below")));
}

TEST(TempFile, CreatesAnEmptyFileWithThePrefixAndSuffix) {
  Sandbox sandbox;
  ScopedEnv tmp("TMPDIR", sandbox.path().c_str());
  std::string first, second;
  ASSERT_EQ(CreateTempFile("pic", ".tmp", first), 0);
  ASSERT_EQ(CreateTempFile("pic", ".tmp", second), 0);
  EXPECT_NE(first, second);
  const std::string name = std::filesystem::path(first).filename().string();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(name.rfind("pic", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  EXPECT_EQ(std::filesystem::path(first).parent_path(), OwnTempFolder());
  // The folder carries the user id, so users who share one TMPDIR get separate folders.
  EXPECT_EQ(OwnTempFolder(), sandbox.path() + "/ostrel-" + std::to_string(getuid()));
  EXPECT_EQ(std::filesystem::status(OwnTempFolder()).permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::file_size(first), 0u);

  ScopedEnv missing("TMPDIR", sandbox.Path("missing").c_str());
  std::string none;
  // A TMPDIR that does not exist is not created. The call fails with code 2 and does not fall back
  // to another folder.
  EXPECT_EQ(CreateTempFile("pic", ".tmp", none), 2);
}

TEST(TempFile, TheStartEmptiesTheOwnFolderAndAForeignOneIsRefused) {
  Sandbox sandbox;
  ScopedEnv tmp("TMPDIR", sandbox.path().c_str());
  std::string left;
  ASSERT_EQ(CreateTempFile("pic", ".tmp", left), 0);  // what a killed run leaves
  sandbox.WriteFile("pic-beside.tmp", "not ours");
  // Only the contents of the own folder go. The folder itself remains, and a file beside it in
  // TMPDIR is left alone, even with the same prefix.
  ClearOwnTempFolder();
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::is_empty(OwnTempFolder()));
  EXPECT_TRUE(std::filesystem::exists(sandbox.Path("pic-beside.tmp")));

  // A folder of that name that others may enter, or a link planted in its place, is not used.
  std::filesystem::permissions(OwnTempFolder(), std::filesystem::perms::all);
  std::string none;
  EXPECT_NE(CreateTempFile("pic", ".tmp", none), 0);
  // This removes a folder only when it is empty, which the clearing above has ensured. The name
  // must be free before the link can take it.
  std::filesystem::remove(OwnTempFolder());
  std::filesystem::create_directory(sandbox.Path("elsewhere"));
  std::filesystem::create_directory_symlink(sandbox.Path("elsewhere"), OwnTempFolder());
  EXPECT_NE(CreateTempFile("pic", ".tmp", none), 0);
  // The refusal comes before anything is created through the link, so its target stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox.Path("elsewhere")));
}

}  // namespace
}  // namespace ostrel::test
