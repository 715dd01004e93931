// A damaged, locked or full history never stops the program: the file is moved aside and a new
// one begun, or the one write fails with a journal text and nothing else is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>

#include "history/history_texts.h"
#include "history/upload_history.h"
#include "history_support.h"
#include "sandbox.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::SqliteScalar;

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random());
  return bytes;
}

SentPhoto FakePhoto(int n, std::size_t thumbnailBytes) {
  return {"/photos/img_" + std::to_string(n) + ".jpg",
          100000 + n,
          1700000000,
          std::string(64, 'a' + n % 6),
          Noise(thumbnailBytes, n),
          1700000100 + n};
}

// The names in `folder` that start with "history.sqlite.broken-".
std::vector<std::string> MovedAside(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("history.sqlite.broken-", 0) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file moved aside is whole and named after the time; the new history works and is kept.
void ExpectMovedAsideAndANewOneWorking(const test::Sandbox& sandbox, const UploadHistory& opened,
                                       bool locked) {
  const std::vector<std::string> moved = MovedAside(sandbox.path());
  ASSERT_FALSE(moved.empty());
  EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(history\.sqlite\.broken-\d{8}-\d{6})")))
      << moved[0];
  EXPECT_EQ(opened.openingNotice(), MovedAsideText(locked, sandbox.Path(moved[0])));
  EXPECT_TRUE(opened.available());
  EXPECT_EQ(SqliteScalar(opened.path(), "PRAGMA integrity_check"), "ok");
}

TEST(HistoryDamage, AGarbageFileIsMovedAsideWithItsLogAndANewOneBegun) {
  test::Sandbox sandbox;
  const std::string garbage = Noise(50000, 1), wal = Noise(3000, 2);
  sandbox.WriteFile("history.sqlite", garbage);
  sandbox.WriteFile("history.sqlite-wal", wal);
  sandbox.WriteFile("history.sqlite-shm", Noise(32768, 3));
  {
    UploadHistory history(sandbox.path());
    ExpectMovedAsideAndANewOneWorking(sandbox, history, false);
    EXPECT_EQ(history.openingNotice(), "База истории загрузок повреждена и сохранена как " +
                                           sandbox.Path(MovedAside(sandbox.path())[0]) +
                                           "; начата новая");
    const HistoryWrite run = history.BeginRun({1, HistoryProtocol::kFtp, "dir", "5"});
    ASSERT_TRUE(run) << run.failure;
    EXPECT_TRUE(history.RecordPhoto(run.id, FakePhoto(1, 2000)));
  }
  const std::string moved = MovedAside(sandbox.path())[0];
  EXPECT_TRUE(sandbox.ReadFile(moved) == garbage);
  EXPECT_TRUE(sandbox.ReadFile(moved + "-wal") == wal);
  // The -shm is only an index of the log, which SQLite rebuilds; it goes along all the same.
  EXPECT_TRUE(fs::exists(sandbox.Path(moved + "-shm")));

  UploadHistory again(sandbox.path());  // the next start keeps the new file
  EXPECT_EQ(again.openingNotice(), "");
  ASSERT_EQ(again.Runs(10).size(), 1u);
  EXPECT_EQ(again.Runs(10)[0].sentCount, 1);
  EXPECT_EQ(MovedAside(sandbox.path()).size(), 3u);
}

// Damage beyond the first pages shows only when those pages are read: the opening reads them.
TEST(HistoryDamage, AFileDamagedPastItsFirstPagesIsMovedAsideToo) {
  struct Row {
    const char* what;
    void (*damage)(const std::string& path);
  };
  const Row rows[] = {
      {"cut short",
       [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
      {"overwritten in the middle",
       [](const std::string& path) {
         std::FILE* file = std::fopen(path.c_str(), "r+b");
         std::fseek(file, static_cast<long>(fs::file_size(path) / 2), SEEK_SET);
         const std::string noise = Noise(16384, 7);
         std::fwrite(noise.data(), 1, noise.size(), file);
         std::fclose(file);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::Sandbox sandbox;
    {
      UploadHistory history(sandbox.path());
      const std::int64_t run = history.BeginRun({1, HistoryProtocol::kHttp, "u", "5"}).id;
      for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(history.RecordPhoto(run, FakePhoto(i, 3000)));
    }
    // Everything is in the main file once the last connection has closed.
    ASSERT_FALSE(fs::exists(sandbox.Path("history.sqlite-wal")));
    row.damage(sandbox.Path("history.sqlite"));
    UploadHistory history(sandbox.path());
    ExpectMovedAsideAndANewOneWorking(sandbox, history, false);
    EXPECT_TRUE(history.Runs(10).empty());
  }
}

TEST(HistoryDamage, TwoFilesMovedAsideInOneSecondKeepTheirOwnNames) {
  test::Sandbox sandbox;
  for (int i = 0; i < 3; ++i) {
    sandbox.WriteFile("history.sqlite", "garbage " + std::to_string(i));
    UploadHistory history(sandbox.path());
    EXPECT_TRUE(history.available());
  }
  const std::vector<std::string> moved = MovedAside(sandbox.path());
  ASSERT_EQ(moved.size(), 3u);
  std::set<std::string> contents;
  for (const std::string& name : moved)
    contents.insert(sandbox.ReadFile(name));
  EXPECT_EQ(contents.size(), 3u);
}

// Another process holds the file locked (as an SQLite browser in the middle of a write does).
TEST(HistoryDamage, AFileLockedByAnotherProcessIsMovedAsideAndANewOneBegun) {
  test::Sandbox sandbox;
  const std::string path = sandbox.Path("history.sqlite");
  { UploadHistory created(sandbox.path()); }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const bool locked = sqlite3_exec(db,
                                     "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                                     "INSERT INTO runs (started_at, protocol, target, album_id) "
                                     "VALUES (1, 1, 'held', '1');",
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
    const char byte = locked ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1)
      _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 'y');

  {
    UploadHistory history(sandbox.path());
    ExpectMovedAsideAndANewOneWorking(sandbox, history, true);
    EXPECT_NE(history.openingNotice().find("занята другой программой"), std::string::npos);
    EXPECT_TRUE(history.BeginRun({2, HistoryProtocol::kFtp, "mine", "1"}));
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  UploadHistory again(sandbox.path());
  EXPECT_EQ(again.openingNotice(), "");
  ASSERT_EQ(again.Runs(10).size(), 1u);
  EXPECT_EQ(again.Runs(10)[0].target, "mine");
}

// A small tmpfs of its own, so the disk really fills up (ENOSPC); skipped where it cannot be
// mounted (not root).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallDisk() {
    if (mounted_)
      umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST(HistoryDamage, AFullDiskFailsTheOneWriteWithAJournalTextAndLosesNothingElse) {
  test::Sandbox sandbox;
  const std::string folder = sandbox.Path("disk");
  SmallDisk disk(folder);
  if (!disk.mounted())
    GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
  {
    UploadHistory history(folder);
    ASSERT_TRUE(history.available());
    // Most of the room goes to another file, which can be given back afterwards.
    std::ofstream(folder + "/filler", std::ios::binary) << std::string(700 * 1024, 'x');
    const std::int64_t run = history.BeginRun({1, HistoryProtocol::kFtp, "d", "5"}).id;
    int written = 0;
    HistoryWrite write;
    for (int i = 0; i < 1000 && (write = history.RecordPhoto(run, FakePhoto(i, 8000))); ++i)
      ++written;
    ASSERT_FALSE(write) << "the disk never filled";
    EXPECT_EQ(write.failure, "Не удалось записать историю загрузок (" + folder +
                                 "/history.sqlite): диск заполнен");
    ASSERT_GT(written, 0);
    // Everything written before is there, and the run's counts say the same.
    EXPECT_EQ(history.Runs(1)[0].sentCount, written);
    EXPECT_EQ(history.PhotosOfRun(run, 10000).size(), std::size_t(written));

    fs::remove(folder + "/filler");
    EXPECT_TRUE(history.RecordPhoto(run, FakePhoto(5000, 8000))) << "room again";
    EXPECT_TRUE(history.EndRun(run, {2, RunOutcome::kFinished, 0}));
    EXPECT_EQ(history.Runs(1)[0].sentCount, written + 1);
  }
  EXPECT_EQ(SqliteScalar(folder + "/history.sqlite", "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(SqliteScalar(folder + "/history.sqlite", "SELECT count(*) FROM thumbnails"),
            SqliteScalar(folder + "/history.sqlite", "SELECT count(*) FROM photos"));
}

}  // namespace
}  // namespace ostrel
