// The upload history in the program's own runs against the local service: a row for every
// photo sent and for every run, the marks on photos sent before, the history tab's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "history/history_texts.h"
#include "history/history_view.h"
#include "history/upload_history.h"
#include "history_support.h"
#include "loop/page_address.h"
#include "platform/image/jpeg_preview.h"
#include "platform/text/local_time.h"
#include "queue/queue_file.h"
#include "ui/ostrel_dlg.h"
#include "upload_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Drives whole uploads through the program's window against the local service, then checks what
// they left behind: rows read from the database file with plain SQL, script calls the page
// received, and journal lines. SetUp ends in StartAgain, and tests call that again where the
// history has to be read back by a new window. The helpers build the expected page calls and pick
// the real ones out of the recorded scripts. The tests run for both FTP modes and HTTP, except the
// stop test, which needs HTTP.
class HistoryUploadTest : public UploadFixture, public ::testing::WithParamInterface<UploadMode> {
 protected:
  void SetUp() override {
    UploadFixture::SetUp();
    StartAgain();
  }
  // A restart of the program as far as the history goes: a new window that opens it.
  void StartAgain() {
    // The restart comes first because the mode has to be set on the new window, not on the one it
    // replaces.
    Restart();
    UseMode(GetParam());
    dlg->OpenHistory();
  }
  // Needs a live window, so it cannot be used between dlg.reset() and StartAgain().
  std::string HistoryPath() const { return dlg->paths.dataDir + "/history.sqlite"; }
  std::string Sql(const std::string& query) const { return SqliteScalar(HistoryPath(), query); }
  std::vector<std::string> SqlColumn(const std::string& query) const {
    return SqliteColumn(HistoryPath(), query);
  }
  // The page calls of a guarded function, in order.
  std::vector<std::string> Calls(const std::string& function) const {
    std::vector<std::string> calls;
    // A matching script is returned from the second mention of the name on. The offset steps back
    // over the name and the two characters "( ", so the result reads like "ShowAddReport( 4, 1, 1,
    // 0 )".
    const std::string prefix = "typeof " + function + " === 'function' && " + function + "( ";
    for (const std::string& script : page.scripts) {
      if (script.rfind(prefix, 0) == 0)
        calls.push_back(script.substr(prefix.size() - 2 - function.size()));
    }
    return calls;
  }
  // The date is today's, which fits because these tests send the photos themselves just before.
  static std::string Mark(const std::string& entry) {
    return "MarkSentBefore( '" + entry + "', '" + FormatLocalTime(NowSeconds(), "%d.%m.%Y") + "' )";
  }
  // A folder "set" of four photos, one file that is no JPEG and one JPEG cut short.
  std::vector<std::string> MakeSet() {
    std::vector<std::string> photos;
    // The widths 64, 80, 96 and 112 make four different files, so no two photos share a hash.
    for (int i = 0; i < 4; ++i)
      photos.push_back(Image("set/img_" + std::to_string(i) + ".jpg", 64 + 16 * i, 48));
    File("set/notes.jpg", "not a picture");
    // Image gives a full path while ReadFile takes one relative to the sandbox, hence the cut.
    // whole.jpg lies outside "set", so adding that folder does not pick it up.
    const std::string whole =
        sandbox.ReadFile(Image("whole.jpg", 200, 150).substr(sandbox.path().size() + 1));
    File("set/zz_cut.jpg", whole.substr(0, whole.size() / 2));
    return photos;
  }
  // Goes through the window's click dispatch, as a click on the page does, instead of calling the
  // queue directly.
  void ClickDelete(const std::string& entry) {
    ClickedElement element;
    element.className = "DeleteImage";
    element.attributes["delfile"] = entry;
    dlg->DispatchClick(element);
  }
  // For FTP this is the first directory the run made on the service, so it can be asked only after
  // an upload; before one, at(0) throws.
  std::string Destination() const {
    return GetParam() == UploadMode::kHttp ? service.UploadUrl() : MadeDirectories().at(0);
  }
};

TEST_P(HistoryUploadTest, EveryPhotoSentHasItsRowWithTheHashOfItsBytesAndTheRunItsEnd) {
  const std::string first = QueueImage("IMG_0001.JPG", 640, 480);
  const std::string second = QueueImage("Фото/день.jpg", 32, 24);
  // Taken before the upload as the lower bound for uploaded_at below.
  const std::int64_t before = NowSeconds();
  RunUpload();
  ASSERT_TRUE(JournalHas(Success(first)) && JournalHas(Success(second))) << Journal();

  // Both FTP modes are stored under the same number.
  const std::string protocol = GetParam() == UploadMode::kHttp ? "2" : "1";
  const std::string expected[] = {first, second};
  const std::vector<std::string> rows = SqlColumn(
      "SELECT path || '|' || size || '|' || modified_at || '|' || sha256 || '|' || "
      "protocol || '|' || target || '|' || album_id FROM photos ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::string& path = expected[i];
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is cut to whole seconds.
    EXPECT_EQ(
        rows[i],
        path + "|" + std::to_string(fs::file_size(path)) + "|" +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::file_clock::to_sys(fs::last_write_time(path)).time_since_epoch())
                    .count()) +
            "|" + Sha256sumOf(path) + "|" + protocol + "|" + Destination() + "|5001");
  }
  EXPECT_GE(std::stoll(Sql("SELECT min(uploaded_at) FROM photos")), before);
  // Each thumbnail is a JPEG of the photo's preview.
  for (const std::string& id : SqlColumn("SELECT id FROM photos")) {
    const std::optional<std::string> jpeg = dlg->history->Thumbnail(std::stoll(id));
    ASSERT_TRUE(jpeg) << id;
    sandbox.WriteFile("thumb.jpg", *jpeg);
    // Making a thumbnail of the stored thumbnail succeeds only if its bytes can be decoded as a
    // JPEG.
    EXPECT_EQ(MakeJpegThumbnail(sandbox.Path("thumb.jpg")).failure, PreviewFailure::kNone);
  }
  // Reads as outcome 1 (finished), 2 sent, 0 failed, the sum of both file sizes, then 1 because
  // SQLite gives a true comparison as 1, then the protocol.
  EXPECT_EQ(
      Sql("SELECT outcome || ' ' || sent_count || ' ' || failed_count || ' ' || "
          "sent_bytes || ' ' || (ended_at >= started_at) || ' ' || protocol FROM runs"),
      "1 2 0 " + std::to_string(fs::file_size(first) + fs::file_size(second)) + " 1 " + protocol);
}

TEST_P(HistoryUploadTest, ARunWithARefusedPhotoEndsWithFailuresAndHoldsOnlyWhatWent) {
  const std::string a = QueueImage("a.jpg");
  QueueImage("b.jpg");
  const std::string c = QueueImage("c.jpg");
  if (GetParam() == UploadMode::kHttp) {
    // Replies are used up in order: a is taken, b refused, c taken. The fourth refuses again, in
    // case b is tried once more after c.
    service.Configure(R"({"upload_replies": [{}, {"status": 500, "body": "full"},
                          {}, {"status": 500, "body": "full"}]})");
  } else {
    // Here the refusal goes by the stored name, so b is refused however often it is tried.
    service.Configure(R"({"ftp_refuse": {"STOR": ["*_1.jpg"]}})");
  }
  RunUpload();
  EXPECT_EQ(SqlColumn("SELECT path FROM photos ORDER BY id"), (std::vector<std::string>{a, c}));
  // Outcome 2 is a run that ended with failures; b counts as one failure and has no row.
  EXPECT_EQ(Sql("SELECT outcome || ' ' || sent_count || ' ' || failed_count FROM runs"), "2 2 1");
}

TEST_P(HistoryUploadTest, AFolderSentBeforeIsMarkedCardByCardAndRemovingTheMarkedEmptiesTheQueue) {
  const std::vector<std::string> photos = MakeSet();
  dlg->queue->AddImageFolder(sandbox.Path("photos/set"));
  // Four photos are added, and the two bad files are counted one each. The last number counts
  // photos sent before, still 0 here and 4 at the second adding.
  EXPECT_EQ(Calls("ShowAddReport"), (std::vector<std::string>{"ShowAddReport( 4, 1, 1, 0 )"}));
  EXPECT_TRUE(Calls("MarkSentBefore").empty());
  RunUpload();
  ASSERT_EQ(QueueFiles(), 0u) << Journal();

  StartAgain();
  // Entry names are made of the time and an index, so moving the time on gives the second adding
  // names of its own. The clock is set again because the restart made a new queue.
  now = kNow + 100;  // entry names of the second adding
  dlg->queue->now = [this] { return now; };
  dlg->queue->AddImageFolder(sandbox.Path("photos/set"));
  std::vector<std::string> entries;
  for (int i = 0; i < 4; ++i)
    entries.push_back(std::to_string(now) + "_" + std::to_string(i) + ".txt");
  std::vector<std::string> marks;
  for (const std::string& entry : entries)
    marks.push_back(Mark(entry));
  EXPECT_EQ(Calls("MarkSentBefore"), marks);
  EXPECT_EQ(Calls("ShowAddReport"), (std::vector<std::string>{"ShowAddReport( 4, 1, 1, 4 )"}));
  ASSERT_EQ(QueueFiles(), 4u) << "warned, never refused";

  // "Убрать уже отправленные": the page clicks each marked card's delete button.
  for (const std::string& entry : entries)
    ClickDelete(entry);
  EXPECT_EQ(QueueFiles(), 0u);
  // The list in memory has to be emptied along with the files.
  EXPECT_TRUE(dlg->queue->book().list().empty());
  for (const std::string& photo : photos)
    EXPECT_TRUE(JournalHas("Файл: \"" + photo + "\" удален из загрузки")) << photo;
}

TEST_P(HistoryUploadTest, RestoredEntriesSentBeforeAreMarkedFromAThreadOfTheirOwn) {
  const std::vector<std::string> photos = MakeSet();
  dlg->queue->AddImageFolder(sandbox.Path("photos/set"));
  RunUpload();
  // Queued again, then one more that was never sent, with the size of a sent one.
  for (const std::string& photo : photos)
    dlg->queue->AddImageFile(photo);
  ASSERT_EQ(QueueFiles(), 4u);
  // Queued as an earlier version would have: a file of a sent photo's size with other bytes.
  const std::string sameSize = File("other.jpg", std::string(fs::file_size(photos[1]), 'x'));
  // Named before the others, so the scan has looked at it by the time their marks come.
  WriteQueueFile(UploadPath(std::to_string(kNow - 1) + "_0.txt"), sameSize);

  StartAgain();
  // Only marks made by the restoring may count towards the four awaited below.
  page.scripts.clear();
  dlg->queue->RestoreQueue();
  std::vector<std::string> marks;
  for (int i = 0; i < 4; ++i)
    marks.push_back(Mark(std::to_string(kNow) + "_" + std::to_string(i) + ".txt"));
  // The marks come from another thread, so messages are pumped until four have arrived or 20
  // seconds are over. A wrong mark on the file of equal size would spoil the comparison below.
  EXPECT_TRUE(PumpUntil([&] { return Calls("MarkSentBefore").size() >= marks.size(); },
                        std::chrono::seconds(20)));
  auto got = Calls("MarkSentBefore");
  // The marks may arrive in any order; the expected list is already sorted, as its names differ
  // only in the digit 0 to 3.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, marks);
}

TEST_P(HistoryUploadTest, AGarbageHistoryIsMovedAsideAndTheUploadWritesANewOne) {
  // The window is closed first so that it does not hold the database open while the file is
  // overwritten. The path is spelled out because HistoryPath() needs the window.
  dlg.reset();
  sandbox.WriteFile("data/TALVERMARK/ostrel/history.sqlite", std::string(10000, '\x5a'));
  StartAgain();
  std::vector<std::string> moved;
  for (const auto& entry : fs::directory_iterator(dlg->paths.dataDir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("history.sqlite.broken-", 0) == 0)
      moved.push_back(entry.path().string());
  }
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(sandbox.ReadFile(moved[0].substr(sandbox.path().size() + 1)),
            std::string(10000, '\x5a'));
  EXPECT_TRUE(JournalHas(MovedAsideText(false, moved[0]))) << Journal();

  const std::string photo = QueueImage("a.jpg");
  RunUpload();
  EXPECT_TRUE(JournalHas(Success(photo))) << Journal();
  EXPECT_EQ(Sql("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(SqlColumn("SELECT path FROM photos"), (std::vector<std::string>{photo}));
}

TEST_P(HistoryUploadTest, AFailingHistoryWriteIsOneJournalLineAndTheUploadGoesOn) {
  // The trigger makes every insert into photos fail while the database itself stays readable and
  // whole.
  ASSERT_TRUE(SqliteExecute(HistoryPath(),
                            "CREATE TRIGGER refuse BEFORE INSERT ON photos "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  std::vector<std::string> photos;
  for (int i = 0; i < 3; ++i)
    photos.push_back(QueueImage("p" + std::to_string(i) + ".jpg"));
  RunUpload();
  for (const std::string& photo : photos)
    EXPECT_TRUE(JournalHas(Success(photo))) << Journal();
  EXPECT_EQ(QueueFiles(), 0u);
  const auto texts = JournalTexts();
  // Three photos mean three failing writes, yet just one line may begin with this text.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) {
                            return t.rfind("Не удалось записать историю загрузок", 0) == 0;
                          }),
            1)
      << Journal();
}

TEST_P(HistoryUploadTest, AfterARestartTheHistoryTabListsTheRunAndItsPhotosWithThumbnails) {
  const std::string first = QueueImage("first.jpg");
  const std::string second = QueueImage("second.jpg");
  RunUpload();
  // With a new window the list can come only from the file, not from anything the uploading window
  // remembered.
  StartAgain();

  ClickedElement tab;
  tab.id = "History";
  dlg->DispatchClick(tab);
  const auto runs = Calls("ShowHistoryRuns");
  ASSERT_EQ(runs.size(), 1u);
  const std::string runId = Sql("SELECT id FROM runs");
  EXPECT_NE(runs[0].find("{\"id\":" + runId + ",\"date\":\""), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find("\"result\":\"finished\",\"count\":2,"), std::string::npos) << runs[0];

  ClickedElement run;
  run.className = "HistoryRun";
  run.attributes["runid"] = runId;
  dlg->DispatchClick(run);
  const auto shown = Calls("ShowHistoryPhotos");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("ShowHistoryPhotos( '" + runId + "', '[{", 0), 0u) << shown[0];
  EXPECT_LT(shown[0].find("first.jpg"), shown[0].find("second.jpg")) << "in the order they went";
  const PageFolders served = dlg->ServedFolders();
  const std::regex address("ostrel://app/History/([0-9]+)\\.jpg");
  int thumbnails = 0;
  for (std::sregex_iterator it(shown[0].begin(), shown[0].end(), address), end; it != end; ++it) {
    // Resolves each address against the folders the window serves, so the test covers the whole
    // way from the page's link to the stored bytes.
    const auto resource = ResolvePageUri(served, it->str());
    ASSERT_TRUE(resource && resource->contents) << it->str();
    EXPECT_EQ(*resource->contents, dlg->history->Thumbnail(std::stoll((*it)[1])));
    ++thumbnails;
  }
  EXPECT_EQ(thumbnails, 2);

  // "Открыть папку" for a photo still there; nothing for one that is gone.
  fs::remove(second);
  // Both photos were in the same folder, so a click that wrongly opened it for the removed one
  // would show as a second entry in shell.opened.
  for (const std::string& path : {first, second}) {
    ClickedElement open;
    open.className = "OpenFolder";
    open.attributes["path"] = path;
    dlg->DispatchClick(open);
  }
  EXPECT_EQ(shell.opened, (std::vector<std::string>{sandbox.Path("photos")}));
}

// A run stopped while an upload waits for its answer.
using HistoryStopTest = HistoryUploadTest;

TEST_P(HistoryStopTest, AStoppedRunEndsAsStoppedWithWhatWentBeforeTheStop) {
  const std::string first = QueueImage("a.jpg");
  QueueImage("b.jpg");
  // The first upload is answered at once and the second is held back, so the stop finds b still
  // waiting.
  service.Configure(R"({"upload_replies": [{}, {"delay": 5}]})");
  dlg->upload->OnStartUpload(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return JournalHas(Success(first)); })) << Journal();
  dlg->upload->OnStopUpload(nullptr);
  ASSERT_FALSE(dlg->upload->WorkerExists());
  // The worker writes the run's end, so the rows are read only once neither a current nor a late
  // worker is left.
  ASSERT_TRUE(dlg->upload->lateWorkers.empty()) << "the worker has written the run's end";
  EXPECT_EQ(SqlColumn("SELECT path FROM photos"), (std::vector<std::string>{first}));
  // Outcome 3 is a stopped run. The interrupted b counts neither as sent nor as failed.
  EXPECT_EQ(Sql("SELECT outcome || ' ' || sent_count || ' ' || failed_count FROM runs"), "3 1 0");
}

// HTTP only, since the test relies on delaying an upload reply.
INSTANTIATE_TEST_SUITE_P(Http, HistoryStopTest, ::testing::Values(UploadMode::kHttp), ModeName);

INSTANTIATE_TEST_SUITE_P(Modes, HistoryUploadTest,
                         ::testing::Values(UploadMode::kFtpPassive, UploadMode::kFtpActive,
                                           UploadMode::kHttp),
                         ModeName);

}  // namespace
}  // namespace ostrel::test
