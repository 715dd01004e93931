/*
 * Tests the upload history, an SQLite file in the data folder that holds runs, their photos and
 * thumbnails. The usual path is to begin a run, record photos under its id and end it, then query
 * through the same object or a fresh one, as after a restart. SqliteScalar and SqliteExecute work
 * on the file directly, so its state is checked or prepared apart from UploadHistory. A history
 * that could not be opened still answers: reads find nothing and writes return the reason.
 */
#include "history/upload_history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "history/history_schema.h"
#include "history_support.h"
#include "jpeg_maker.h"
#include "sandbox.h"
#include "scoped_env.h"

namespace ostrel {
namespace {

using test::SqliteScalar;

class UploadHistoryTest : public ::testing::Test {
 protected:
  std::string File() const { return sandbox.Path(UploadHistory::kFileName); }

  // Writes a real JPEG below photos/ and returns its full path. Another seed gives another picture
  // of the same dimensions, and so another hash.
  std::string Photo(const std::string& name, int width, int height, unsigned seed) {
    const std::string path = sandbox.Path("photos/" + name);
    std::filesystem::create_directories(sandbox.Path("photos"));
    EXPECT_TRUE(test::WriteJpeg(path, width, height, test::PhotoLikePainter(width, height, seed)));
    return path;
  }

  // Starts an FTP run and returns its id. A HistoryWrite converts to true on success and then
  // carries the id; a failed one carries the journal text.
  static std::int64_t Begin(UploadHistory& history, std::int64_t startedAt,
                            const std::string& target = "1213012345_5512.778") {
    const HistoryWrite run = history.BeginRun({startedAt, HistoryProtocol::kFtp, target, "5512"});
    EXPECT_TRUE(run) << run.failure;
    return run.id;
  }

  // A photo row without a file behind it, for the tests of the queries.
  static SentPhoto Fake(const std::string& path, std::int64_t size, const std::string& sha256,
                        std::int64_t uploadedAt) {
    // The thumbnail stays empty and the hash is whatever the test passes, so many rows can share
    // one.
    return {path, size, 1700000000, sha256, "", uploadedAt};
  }

  test::Sandbox sandbox;
};

TEST_F(UploadHistoryTest, ANewFileHasTheLatestSchemaInWalMode) {
  {
    UploadHistory history(sandbox.path());
    ASSERT_TRUE(history.available());
    EXPECT_EQ(history.openingNotice(), "");
    EXPECT_EQ(history.path(), File());
  }
  // The inner block has closed the history by now. These settings are stored in the file itself,
  // so a separate connection sees them. SQLite cannot change the page size of a database in WAL
  // mode, so the size has to be set before the switch to WAL.
  EXPECT_EQ(SqliteScalar(File(), "PRAGMA user_version"), std::to_string(LatestHistoryVersion()));
  EXPECT_EQ(SqliteScalar(File(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(SqliteScalar(File(), "PRAGMA page_size"), "8192");
  // The three tables are runs, photos and thumbnails.
  EXPECT_EQ(SqliteScalar(File(), "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "3");
}

// An empty file (what a crash during the first creation can leave) is migrated like a
// missing one.
TEST_F(UploadHistoryTest, AnEmptyFileIsMigratedToTheLatestVersion) {
  sandbox.WriteFile(UploadHistory::kFileName, "");
  UploadHistory history(sandbox.path());
  EXPECT_TRUE(history.available());
  EXPECT_EQ(history.openingNotice(), "");
  // A new schema version has to raise this literal as well; the test above asks
  // LatestHistoryVersion instead.
  EXPECT_EQ(SqliteScalar(File(), "PRAGMA user_version"), "1");
  EXPECT_TRUE(Begin(history, 100) > 0);
}

// A version 1 file written here as version 1 was shipped: its rows are read as they are and
// no step runs again (a step that forgot to record its version would fail on a second run).
TEST_F(UploadHistoryTest, AVersionOneFileKeepsItsRowsAndIsNotMigratedAgain) {
  // Keep this script as it is when the schema moves on, since it stands for files that users
  // already have. It also fixes stored enum values: outcome 1 must read back as kFinished and
  // protocol 2 as kHttp, so neither can be renumbered.
  ASSERT_TRUE(test::SqliteExecute(File(), R"sql(
    PRAGMA journal_mode = WAL;
    CREATE TABLE runs (id INTEGER PRIMARY KEY, started_at INTEGER NOT NULL, ended_at INTEGER,
      outcome INTEGER NOT NULL DEFAULT 0, protocol INTEGER NOT NULL, target TEXT NOT NULL,
      album_id TEXT NOT NULL, sent_count INTEGER NOT NULL DEFAULT 0,
      failed_count INTEGER NOT NULL DEFAULT 0, sent_bytes INTEGER NOT NULL DEFAULT 0);
    CREATE INDEX runs_by_start ON runs (started_at, id);
    CREATE TABLE photos (id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL REFERENCES runs (id),
      path TEXT NOT NULL, name TEXT NOT NULL, name_key TEXT NOT NULL, size INTEGER NOT NULL,
      modified_at INTEGER NOT NULL, sha256 TEXT NOT NULL, uploaded_at INTEGER NOT NULL,
      protocol INTEGER NOT NULL, target TEXT NOT NULL, album_id TEXT NOT NULL);
    CREATE INDEX photos_by_run ON photos (run_id, id);
    CREATE INDEX photos_by_content ON photos (size, sha256, uploaded_at);
    CREATE TABLE thumbnails (photo_id INTEGER PRIMARY KEY REFERENCES photos (id),
      jpeg BLOB NOT NULL);
    INSERT INTO runs VALUES (7, 1000, 1060, 1, 2, 'http://host/up', '42', 1, 0, 123);
    INSERT INTO photos VALUES (3, 7, '/p/a.jpg', 'a.jpg', 'a.jpg', 123, 900, 'ab', 1050, 2,
      'http://host/up', '42');
    PRAGMA user_version = 1;
  )sql"));
  for (int open = 0; open < 2; ++open) {
    UploadHistory history(sandbox.path());
    ASSERT_TRUE(history.available()) << history.openingNotice();
    EXPECT_EQ(history.openingNotice(), "");
    const std::vector<RunRow> runs = history.Runs(10);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, 7);
    EXPECT_EQ(runs[0].outcome, RunOutcome::kFinished);
    EXPECT_EQ(runs[0].protocol, HistoryProtocol::kHttp);
    ASSERT_TRUE(history.FindEarlierSend(123, "ab"));
    EXPECT_EQ(history.FindEarlierSend(123, "ab")->uploadedAt, 1050);
  }
  // A valid old file must not be set aside under the .broken name.
  EXPECT_FALSE(std::filesystem::exists(File() + ".broken"));
}

// A file of a later version belongs to a newer program: it is left as it is.
TEST_F(UploadHistoryTest, AFileOfANewerVersionIsLeftAloneAndNotUsed) {
  ASSERT_TRUE(test::SqliteExecute(File(), "CREATE TABLE future (x); PRAGMA user_version = 99;"));
  UploadHistory history(sandbox.path());
  EXPECT_FALSE(history.available());
  EXPECT_EQ(history.openingNotice(),
            "Историю загрузок не удалось открыть (" + File() +
                "): база создана более новой версией программы; загрузка идёт без неё");
  // A write to an unavailable history returns a false result and does not throw.
  EXPECT_FALSE(history.BeginRun({1, HistoryProtocol::kFtp, "d", "1"}));
  // Still 99: had the opening stored its own version here, the newer program would misjudge its
  // file.
  EXPECT_EQ(SqliteScalar(File(), "PRAGMA user_version"), "99");
}

TEST_F(UploadHistoryTest, ARowPerPhotoWithTheHashOfItsBytesAndTheRunsPlace) {
  const std::string a = Photo("a.jpg", 800, 600, 1), b = Photo("b.jpg", 600, 800, 2);
  std::int64_t runId = 0;
  {
    UploadHistory history(sandbox.path());
    runId = history.BeginRun({1000, HistoryProtocol::kHttp, "http://127.0.0.1:8080/up", "5512"}).id;
    ASSERT_GT(runId, 0);
    EXPECT_TRUE(history.RecordPhoto(runId, test::SentPhotoOf(a, 1010)));
    EXPECT_TRUE(history.RecordPhoto(runId, test::SentPhotoOf(b, 1020)));
    // The failed count is passed in here because failed photos have no rows. The sent count and
    // bytes checked below come from the RecordPhoto calls instead: two photos and the sum of their
    // file sizes.
    EXPECT_TRUE(history.EndRun(runId, {1030, RunOutcome::kWithFailures, 2}));
  }
  UploadHistory history(sandbox.path());  // what a restart finds
  const std::vector<RunRow> runs = history.Runs(10);
  ASSERT_EQ(runs.size(), 1u);
  const RunRow& run = runs[0];
  EXPECT_EQ(run.startedAt, 1000);
  EXPECT_EQ(run.endedAt, 1030);
  EXPECT_EQ(run.outcome, RunOutcome::kWithFailures);
  EXPECT_EQ(run.target, "http://127.0.0.1:8080/up");
  EXPECT_EQ(run.albumId, "5512");
  EXPECT_EQ(run.sentCount, 2);
  EXPECT_EQ(run.failedCount, 2);
  EXPECT_EQ(run.sentBytes,
            std::int64_t(std::filesystem::file_size(a) + std::filesystem::file_size(b)));

  const std::vector<PhotoRow> photos = history.PhotosOfRun(runId, 10);
  ASSERT_EQ(photos.size(), 2u);
  const std::string files[] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const PhotoRow& photo = photos[i];
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(photo.path, files[i]);
    EXPECT_EQ(photo.name, i == 0 ? "a.jpg" : "b.jpg");
    EXPECT_EQ(photo.size, std::int64_t(std::filesystem::file_size(files[i])));
    EXPECT_EQ(photo.sha256, test::Sha256sumOf(files[i]));
    EXPECT_EQ(photo.uploadedAt, i == 0 ? 1010 : 1020);
    EXPECT_EQ(photo.runId, runId);
    // SentPhoto carries no protocol, target or album, so these values must have been taken from
    // the run.
    EXPECT_EQ(photo.protocol, HistoryProtocol::kHttp);
    EXPECT_EQ(photo.target, "http://127.0.0.1:8080/up");
    EXPECT_EQ(photo.albumId, "5512");
    EXPECT_TRUE(photo.hasThumbnail);
    const std::optional<std::string> thumbnail = history.Thumbnail(photo.id);
    ASSERT_TRUE(thumbnail);
    // Making the thumbnail again from the same file has to give the same bytes, which allows a
    // direct comparison; the time 0 plays no part in it.
    EXPECT_EQ(*thumbnail, test::SentPhotoOf(files[i], 0).thumbnailJpeg);
  }
  // One past the id of the last photo, so there is no such row and the result is an empty
  // optional.
  EXPECT_FALSE(history.Thumbnail(photos[1].id + 1));
}

TEST_F(UploadHistoryTest, APhotoOfAnUnknownRunIsRefusedWithAJournalTextAndWritesNothing) {
  UploadHistory history(sandbox.path());
  const std::int64_t runId = Begin(history, 5);
  // No run has the id runId + 1. The photo row and the run's sent count have to change together,
  // so a refused record leaves both at 0.
  const HistoryWrite write = history.RecordPhoto(runId + 1, Fake("/x.jpg", 10, "aa", 6));
  EXPECT_FALSE(write);
  EXPECT_EQ(write.failure,
            "Не удалось записать историю загрузок (" + File() + "): запуск не найден");
  EXPECT_EQ(SqliteScalar(File(), "SELECT count(*) FROM photos"), "0");
  EXPECT_EQ(history.Runs(1)[0].sentCount, 0);
  // Ending an unknown run also has to be reported; in SQL, an UPDATE that matches no row is not an
  // error.
  EXPECT_FALSE(history.EndRun(runId + 1, {}));
}

// By size first, then by hash: only the same bytes count as sent before.
TEST_F(UploadHistoryTest, ADuplicateIsTheSameSizeAndTheSameHash) {
  const std::string original = Photo("a.jpg", 640, 480, 1);
  UploadHistory history(sandbox.path());
  // Both runs send the same bytes, at 1100 and 1200, so the lookup has two candidates and must
  // pick the later one.
  const std::int64_t first = Begin(history, 100), second = Begin(history, 200);
  history.RecordPhoto(first, test::SentPhotoOf(original, 1100));
  history.RecordPhoto(second, test::SentPhotoOf(original, 1200));  // a reprint, later

  // The same bytes under another name and folder.
  const std::string copy = sandbox.Path("elsewhere/copy.jpg");
  std::filesystem::create_directories(sandbox.Path("elsewhere"));
  std::filesystem::copy_file(original, copy);
  // The same size with other bytes: one byte of the picture changed.
  const std::string sameSize = sandbox.Path("same-size.jpg");
  std::filesystem::copy_file(original, sameSize);
  {
    // Flips the lowest bit of the byte 100 places before the end, which changes the hash but not
    // the length.
    std::FILE* file = std::fopen(sameSize.c_str(), "r+b");
    std::fseek(file, -100, SEEK_END);
    const int byte = std::fgetc(file);
    // Goes back over the byte just read; C also requires a reposition between reading and writing
    // on an update stream.
    std::fseek(file, -100, SEEK_END);
    std::fputc(byte ^ 1, file);
    std::fclose(file);
  }
  const std::string other = Photo("other.jpg", 640, 480, 2);

  struct Row {
    const char* what;
    std::string path;
    bool sentBefore;
  };
  const Row rows[] = {
      {"the same file", original, true},
      {"a copy elsewhere", copy, true},
      {"the same size, other bytes", sameSize, false},
      {"another photo", other, false},
  };
  const std::int64_t originalSize = std::filesystem::file_size(original);
  for (const Row& row : rows) {
    const SentPhoto photo = test::SentPhotoOf(row.path, 0);
    const std::optional<EarlierSend> earlier = history.FindEarlierSend(photo.size, photo.sha256);
    EXPECT_EQ(earlier.has_value(), row.sentBefore) << row.what;
    // AnySentOfSize compares sizes only, so it says yes for the changed copy too. A yes still
    // needs the hash lookup, while a no settles the matter.
    EXPECT_EQ(history.AnySentOfSize(photo.size), photo.size == originalSize) << row.what;
    if (earlier) {
      EXPECT_EQ(earlier->uploadedAt, 1200) << row.what << ": the latest send";
      // The path is the one that was recorded, even when the question is about the copy elsewhere.
      EXPECT_EQ(earlier->path, original) << row.what;
    }
  }
  // The hash alone is not enough: a row's hash with another size is no match.
  const std::string hash = test::Sha256sumOf(original);
  EXPECT_FALSE(history.FindEarlierSend(originalSize + 1, hash));
}

TEST(AlreadySentMark, GivesTheLocalDateOfTheSend) {
  // In POSIX notation MSK-3 lies three hours east of UTC, and setting it makes the dates
  // independent of the machine's zone.
  test::ScopedEnv zone("TZ", "MSK-3");
  EXPECT_EQ(AlreadySentMark(1797105600), "уже отправлено 12.12.2026");  // 23:00 in Moscow
  // This is 02:00 on the 13th in Moscow, so a date taken in UTC would wrongly be 12.12.
  EXPECT_EQ(AlreadySentMark(1797116400), "уже отправлено 13.12.2026");  // 23:00 UTC on the 12th
}

TEST_F(UploadHistoryTest, RunsComeNewestFirstPageByPageWithoutGapsOrRepeats) {
  UploadHistory history(sandbox.path());
  // Three runs share a start second, so the page key needs the id as well.
  const std::int64_t starts[] = {500, 100, 300, 300, 300, 200, 400};
  // Ids follow the order of insertion: start 500 gets id 1, the three 300s get 3 to 5, and 400
  // gets 7.
  for (const std::int64_t start : starts)
    Begin(history, start);
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  std::vector<RunRow> page = history.Runs(2);
  while (!page.empty()) {
    EXPECT_LE(page.size(), 2u);
    for (const RunRow& run : page)
      seen.emplace_back(run.startedAt, run.id);
    // The last row of a page is the key for the next one. The pointer into the old page stays
    // valid during the call, because the vector is replaced only after Runs has returned.
    page = history.Runs(2, &page.back());
  }
  // Equal starts are ordered by falling id. With pages of two, a border falls between (300, 4) and
  // (300, 3), where a key made of the time alone would skip or repeat a row.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {500, 1}, {400, 7}, {300, 5}, {300, 4}, {300, 3}, {200, 6}, {100, 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(UploadHistoryTest, ARunsPhotosComeInTheOrderTheyWentPageByPage) {
  UploadHistory history(sandbox.path());
  const std::int64_t run = Begin(history, 1), other = Begin(history, 2);
  // The two runs take turns, so the photos of one run do not have consecutive ids, and paging by
  // id must still filter by run.
  for (int i = 0; i < 7; ++i) {
    history.RecordPhoto(run, Fake("/p/" + std::to_string(i) + ".jpg", 10 + i, "h", 100 + i));
    history.RecordPhoto(other, Fake("/q/" + std::to_string(i) + ".jpg", 10, "h", 100));
  }
  std::vector<std::string> names;
  std::vector<PhotoRow> page = history.PhotosOfRun(run, 3);
  while (!page.empty()) {
    for (const PhotoRow& photo : page)
      names.push_back(photo.name);
    // Seven photos in pages of three come as 3, 3 and 1; the empty page after them ends the loop.
    page = history.PhotosOfRun(run, 3, &page.back());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"0.jpg", "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg",
                                             "6.jpg"}));
}

TEST_F(UploadHistoryTest, TheSearchFindsAPartOfTheFileNameInAnyCaseNewestFirst) {
  UploadHistory history(sandbox.path());
  const std::int64_t run = Begin(history, 1);
  // The order here decides the order of the results, since a later row is newer. Both cases of
  // Latin and Cyrillic letters occur, because SQLite's built-in LIKE ignores case for ASCII only
  // and would miss ФОТО when asked for фото.
  const char* paths[] = {"/Фото/ФОТО_Лето.jpg", "/фото/IMG_001.JPG", "/фото/img_002.jpg",
                         "/a/50%_off.jpg",      "/a/50x_off.jpg",    "/лето/x.jpg"};
  for (const char* path : paths)
    history.RecordPhoto(run, Fake(path, 1, "h", 1));
  struct Row {
    const char* part;
    std::vector<std::string> names;
  };
  // As a LIKE wildcard "%" would match all six names; taken literally it matches one. Names come
  // back in their original spelling, not in the form used for comparing.
  const Row rows[] = {
      {"лето", {"ФОТО_Лето.jpg"}},  // the name only, not the folder
      {"фото_л", {"ФОТО_Лето.jpg"}},
      {"img_", {"img_002.jpg", "IMG_001.JPG"}},
      {"%", {"50%_off.jpg"}},  // no wildcards: the text as it is
      {"_off", {"50x_off.jpg", "50%_off.jpg"}},
      {"nothing", {}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> names;
    for (const PhotoRow& photo : history.FindByName(row.part, 10))
      names.push_back(photo.name);
    EXPECT_EQ(names, row.names) << row.part;
  }
  // Paged like the rest.
  const std::vector<PhotoRow> first = history.FindByName("jpg", 4);
  // All six names contain "jpg" once case is ignored, so the pages hold 4 and 2. Newest first
  // means falling ids, so the second page starts below the last id of the first.
  ASSERT_EQ(first.size(), 4u);
  const std::vector<PhotoRow> rest = history.FindByName("jpg", 4, &first.back());
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_LT(rest.front().id, first.back().id);
}

// No history at all (the data folder is a file): nothing is found, every write says why,
// and nothing throws.
TEST_F(UploadHistoryTest, WithoutAFileReadsFindNothingAndWritesGiveTheJournalText) {
  // A plain file in place of the folder makes opening fail for every user, whereas missing
  // permissions would not stop root.
  sandbox.WriteFile("data", "not a folder");
  UploadHistory history(sandbox.Path("data"));
  EXPECT_FALSE(history.available());
  const std::string text = "Историю загрузок не удалось открыть (" + sandbox.Path("data") + "/" +
                           UploadHistory::kFileName +
                           "): нет доступа к файлу; загрузка идёт без неё";
  EXPECT_EQ(history.openingNotice(), text);
  // Writes repeat the opening notice word for word, so a caller can journal the failure without
  // asking for the notice.
  EXPECT_EQ(history.BeginRun({}).failure, text);
  EXPECT_EQ(history.RecordPhoto(1, {}).failure, text);
  EXPECT_EQ(history.EndRun(1, {}).failure, text);
  EXPECT_TRUE(history.Runs(10).empty());
  EXPECT_TRUE(history.PhotosOfRun(1, 10).empty());
  EXPECT_TRUE(history.FindByName("a", 10).empty());
  EXPECT_FALSE(history.FindEarlierSend(1, "a"));
  EXPECT_FALSE(history.AnySentOfSize(1));
  EXPECT_FALSE(history.Thumbnail(1));
}

}  // namespace
}  // namespace ostrel
