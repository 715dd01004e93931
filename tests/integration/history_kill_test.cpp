// A process killed at random moments while it writes the history leaves a consistent file
// with every row it had committed, which the next start opens as it is.
#include <fcntl.h>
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

#include "history/upload_history.h"
#include "history_support.h"
#include "sandbox.h"

namespace ostrel {
namespace {

using test::SqliteScalar;

constexpr int kRounds = 20;

// What the child reports after each commit: the photo's id, or minus the id of a run it ended.
[[noreturn]] void WriteUntilKilled(const std::string& dataDir, int report, unsigned seed) {
  UploadHistory history(dataDir);
  std::mt19937 random(seed);
  for (int n = 0;; ++n) {
    const HistoryWrite run =
        history.BeginRun({n, HistoryProtocol::kFtp, "run_" + std::to_string(n), "5512"});
    if (!run)
      _exit(2);
    const int photos = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < photos; ++i) {
      // Thumbnails of a few kilobytes, so that rows span pages and checkpoints come often.
      std::string thumbnail(2000 + random() % 6000, '\0');
      for (char& byte : thumbnail)
        byte = static_cast<char>(random());
      const SentPhoto photo{"/photos/" + std::to_string(i) + ".jpg",
                            1000 + i,
                            1700000000,
                            std::string(64, 'f'),
                            thumbnail,
                            1700000000 + n};
      const HistoryWrite written = history.RecordPhoto(run.id, photo);
      if (!written || write(report, &written.id, sizeof written.id) != sizeof written.id)
        _exit(3);
    }
    const HistoryWrite ended = history.EndRun(run.id, {n + 1, RunOutcome::kFinished, 0});
    const std::int64_t endedRun = -run.id;
    if (!ended || write(report, &endedRun, sizeof endedRun) != sizeof endedRun)
      _exit(4);
  }
}

TEST(HistoryKill, EveryCommittedRowSurvivesAndTheFileStaysConsistent) {
  test::Sandbox sandbox;
  const std::string file = sandbox.Path(UploadHistory::kFileName);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::vector<std::int64_t> committedPhotos, endedRuns;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      WriteUntilKilled(sandbox.path(), report[1], random());
    }
    close(report[1]);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(20000, 200000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);
    std::int64_t id;
    while (read(report[0], &id, sizeof id) == sizeof id)
      (id > 0 ? committedPhotos : endedRuns).push_back(id > 0 ? id : -id);
    close(report[0]);

    ASSERT_EQ(SqliteScalar(file, "PRAGMA integrity_check"), "ok");
    for (const std::int64_t photo : committedPhotos) {
      ASSERT_EQ(SqliteScalar(file,
                             "SELECT count(*) FROM photos JOIN thumbnails "
                             "ON photo_id = photos.id WHERE photos.id = " +
                                 std::to_string(photo)),
                "1")
          << "photo " << photo;
    }
    for (const std::int64_t run : endedRuns) {
      EXPECT_EQ(SqliteScalar(file, "SELECT outcome FROM runs WHERE id = " + std::to_string(run)),
                "1")
          << "run " << run;
    }
    // A run's counts always match its rows: the photo and the count change in one step.
    EXPECT_EQ(SqliteScalar(file,
                           "SELECT count(*) FROM runs WHERE sent_count != "
                           "(SELECT count(*) FROM photos WHERE run_id = runs.id) OR sent_bytes != "
                           "(SELECT coalesce(sum(size), 0) FROM photos WHERE run_id = runs.id)"),
              "0");
    EXPECT_EQ(SqliteScalar(file, "SELECT count(*) FROM photos"),
              SqliteScalar(file, "SELECT count(*) FROM thumbnails"));

    UploadHistory next(sandbox.path());  // the next start takes the file as it is
    EXPECT_EQ(next.openingNotice(), "");
  }
  EXPECT_GT(committedPhotos.size(), std::size_t(kRounds)) << "the writer hardly wrote";
}

}  // namespace
}  // namespace ostrel
