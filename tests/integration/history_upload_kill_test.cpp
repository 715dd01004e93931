// A program killed at random moments while it uploads, writing the history as it goes, leaves
// a consistent history in which every photo that left the queue has its row.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "app/settings_form.h"
#include "app_paths_in.h"
#include "auth/auth_controller.h"
#include "fake_page.h"
#include "fake_shell.h"
#include "history/upload_history.h"
#include "history_support.h"
#include "jpeg_maker.h"
#include "local_service.h"
#include "platform/files/directory_listing.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "sandbox.h"
#include "ui/ostrel_dlg.h"
#include "upload/upload_controller.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::SqliteColumn;
using test::SqliteScalar;

// Checks by force that a photo never leaves the queue without its history row. A forked child
// uploads a copy of one prepared queue through the program's own window while the parent watches
// the queue folder shrink and ends the child with SIGKILL at a random point. The parent then
// compares the history file, the queue files still there and the known hashes. Each round has a
// data folder of its own, so a kill in one cannot touch the next.
constexpr int kImages = 30;
constexpr int kRounds = 20;

// A folder that cannot be listed counts as empty, which ends the wait in KillAfter at once.
std::size_t QueueFileCount(const std::string& uploadDir) {
  const auto entries = ListDirectory(uploadDir, ".txt");
  return entries ? entries->size() : 0;
}

// The child: starts as the program does (the history opened), uploads the queue and ends;
// the parent kills it somewhere on the way.
[[noreturn]] void UploadAndExit(const AppPaths& paths, const UploadTarget& target, bool http) {
  test::FakePage page;
  test::FakeShell shell;
  COstrelDlg dlg(paths);
  dlg.Attach(&page, &shell);
  dlg.OpenHistory();
  dlg.auth->target = target;
  dlg.form->settings.useHttp = http ? 1 : 0;
  dlg.form->settings.ftpPassive = 1;
  if (!dlg.upload->StartUploadRun())
    _exit(2);
  while (dlg.upload->WorkerExists()) {
    dlg.DeliverPostedMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The child is a copy of the test process: _exit ends it without running the destructors of the
  // parent's sandbox and service or going on with the test.
  _exit(0);
}

// Kills the child once `target` entries have left the queue, and a little later.
void KillAfter(pid_t child, const std::string& uploadDir, std::size_t target,
               std::chrono::microseconds later) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With `target` 12 this waits until at most 18 files are left; with 0 it does not wait at all.
  // `target` must not exceed kImages, or the unsigned subtraction wraps round.
  while (QueueFileCount(uploadDir) > kImages - target &&
         std::chrono::steady_clock::now() < deadline) {
    // This call also reaps the child, so its pid must not be signalled afterwards.
    if (waitpid(child, nullptr, WNOHANG) == child)
      return;  // it finished first
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(later);
  kill(child, SIGKILL);
  // SIGKILL leaves the child no chance to close the database. Waiting for its end makes sure that
  // its file locks are gone before the parent reads.
  waitpid(child, nullptr, 0);
}

TEST(HistoryUploadKill, EveryPhotoSentHasItsRowOrIsStillQueuedAndTheFileStaysWhole) {
  test::Sandbox sandbox;
  test::LocalService service;
  const UploadTarget target = service.DemoTarget();
  const std::string folder = sandbox.Path("photos");
  fs::create_directories(folder);
  std::map<std::string, std::string> hashOf;  // image path to its SHA-256
  for (int i = 0; i < kImages; ++i) {
    const std::string image = folder + "/img_" + std::to_string(i) + ".jpg";
    ASSERT_TRUE(test::WriteJpeg(image, 320, 240, test::PhotoLikePainter(320, 240, i)));
    hashOf[image] = test::Sha256sumOf(image);
  }
  // The queue every round starts from.
  const AppPaths queued = test::AppPathsIn(sandbox.Path("queued"));
  {
    COstrelDlg dlg(queued);
    dlg.queue->AddImageFolder(folder);
  }
  ASSERT_EQ(QueueFileCount(queued.uploadDir), std::size_t(kImages));

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int photoRows = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const AppPaths paths = test::AppPathsIn(sandbox.Path("run" + std::to_string(round)));
    fs::create_directories(paths.dataDir);
    fs::copy(queued.uploadDir, paths.uploadDir, fs::copy_options::recursive);
    // Both ends are possible: 0 may kill the child before it has opened the history, 30 after the
    // last photo. The extra 0 to 3 ms move the kill between the steps of a single photo.
    const std::size_t sent = std::uniform_int_distribution<std::size_t>(0, kImages)(random);
    const std::chrono::microseconds later{std::uniform_int_distribution<int>(0, 3000)(random)};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      UploadAndExit(paths, target, round % 2 == 1);
    KillAfter(child, paths.uploadDir, sent, later);

    const std::string file = paths.dataDir + "/" + UploadHistory::kFileName;
    std::set<std::string> stillQueued;
    const auto queueFiles = ListDirectory(paths.uploadDir, ".txt");
    ASSERT_TRUE(queueFiles);
    for (const DirectoryEntry& entry : *queueFiles)
      stillQueued.insert(ReadQueueFileImagePath(paths.uploadDir + "/" + entry.name));
    // Killed before the history was created: nothing may have been sent yet, so all 30 entries
    // must still be queued.
    if (!fs::exists(file)) {
      EXPECT_EQ(stillQueued.size(), std::size_t(kImages)) << "sent without a history";
      continue;
    }
    ASSERT_EQ(SqliteScalar(file, "PRAGMA integrity_check"), "ok");
    std::map<std::string, std::string> recorded;
    for (const std::string& row : SqliteColumn(file, "SELECT path || '|' || sha256 FROM photos")) {
      // A path may itself contain a bar but a hex hash cannot, so the last bar is the separator. A
      // second row for the same path makes emplace fail.
      const std::size_t bar = row.rfind('|');
      EXPECT_TRUE(recorded.emplace(row.substr(0, bar), row.substr(bar + 1)).second) << row;
    }
    photoRows += static_cast<int>(recorded.size());
    for (const auto& [image, hash] : hashOf) {
      const auto row = recorded.find(image);
      // Being in both places is allowed: the kill may fall after the row is written and before the
      // queue file is removed.
      EXPECT_TRUE(row != recorded.end() || stillQueued.count(image)) << image << " is lost";
      if (row != recorded.end()) {
        EXPECT_EQ(row->second, hash) << image;
      }
    }
    UploadHistory next(paths.dataDir);  // the next start takes the file as it is
    EXPECT_EQ(next.openingNotice(), "");
  }
  // Without this the test would also pass if the child never managed to start an upload, since
  // every photo would then still be queued.
  EXPECT_GT(photoRows, kRounds) << "the runs hardly sent anything";
}

}  // namespace
}  // namespace ostrel
