#include <gtest/gtest.h>

#include "platform/text/local_time.h"
#include "queue/queue_controller.h"
#include "queue_fixture.h"
#include "upload/progress.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

constexpr std::int64_t kNow = 1797000000;

TEST(UploadProgress, ComputesPercentSpeedAndFinishingTime) {
  struct Case {
    std::uint64_t runBytes;
    std::int64_t elapsed;
    std::uint64_t uploadedBytes, queuedBytes;
    double percent;
    const char* speed;
    std::int64_t finishOffset;  // -1: no finishing time
  };
  const Case cases[] = {
      {3145728, 2, 3145728, 6291456, 50, "1.50 Mb/с", 2},
      {1500, 1, 1500, 4500, 100.0 / 3, "1.46 Kb/с", 2},
      {900, 1, 900, 900, 100, "900 b/с", 0},
      {1048576, 1, 1048576, 2097152, 50, "1024.00 Kb/с", 1},
      {1024, 1, 1024, 1024, 100, "1024 b/с", 0},
      {1025, 1, 1025, 1025, 100, "1.00 Kb/с", 0},
      // Uploaded above queued (an image counted twice): the bar stays full.
      {2000, 1, 3000, 1000, 100, "1.95 Kb/с", 0},
      // Done within the first second: counted as one second.
      {1000, 0, 1000, 4000, 25, "1000 b/с", 3},
      // Nothing sent yet (an empty image first): no speed to estimate from.
      {0, 3, 0, 1000, 0, "0 b/с", -1},
      // Nothing queued: the percentage has no divisor.
      {0, 3, 0, 0, 100, "0 b/с", -1},
      // Images of 2 GiB and more keep their size.
      {5000000000ull, 10, 5000000000ull, 10000000000ull, 50, "476.84 Mb/с", 10},
  };
  for (const Case& c : cases) {
    const ProgressView view =
        MakeProgressView(c.runBytes, c.elapsed, c.uploadedBytes, c.queuedBytes, kNow);
    const std::string expectedFinish =
        c.finishOffset < 0 ? std::string()
                           : FormatLocalTime(kNow + c.finishOffset, "%d.%m.%Y %H:%M:%S");
    EXPECT_DOUBLE_EQ(view.percent, c.percent) << c.runBytes << " in " << c.elapsed;
    EXPECT_EQ(view.speed, c.speed) << c.runBytes << " in " << c.elapsed;
    EXPECT_EQ(view.finishTime, expectedFinish) << c.runBytes << " in " << c.elapsed;
  }
}

using UploadProgressHandler = QueueFixture;

TEST_F(UploadProgressHandler, CountsTheImageCallsDoProgressAndRefreshesTheSummary) {
  dlg->queue->book().Add("/photos/a.jpg", 5000000000ull);
  dlg->queue->book().Add("/photos/b.jpg", 5000000000ull);
  dlg->upload->runStartTime = NowSeconds();
  dlg->messages.Post(UploadProgressMessage{1, 5000000000ull});
  DrainMessages();

  EXPECT_EQ(dlg->queue->book().uploadedBytes(), 5000000000ull);
  EXPECT_EQ(dlg->queue->book().uploadedCount(), 1);
  EXPECT_EQ(dlg->upload->runBytes, 5000000000ull);
  const auto calls = page.CallsOf("doProgress");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("doProgress( 50, '", 0), 0u) << calls[0];
  EXPECT_EQ(Summary(), "1 (4768.37 Mb) файл  из 2 (9536.74 Mb)");
}

TEST_F(UploadProgressHandler, WithoutADocumentOnlyTheCountersAndSummaryMove) {
  page.hasDocument = false;
  dlg->queue->book().Add("/photos/a.jpg", 100);
  dlg->messages.Post(UploadProgressMessage{1, 40});
  DrainMessages();
  EXPECT_EQ(dlg->queue->book().uploadedBytes(), 40u);
  EXPECT_TRUE(page.scripts.empty());
}

}  // namespace
}  // namespace ostrel::test
