/*
 * Checks how the preview pool shares a memory budget among its threads. The tests hand it a
 * prepare function that wraps the real one, counts the decodings in progress and logs the start
 * and end of each. Progressive JPEGs need far more decoder memory than baseline ones of the same
 * size, so budgets are set as multiples of one progressive estimate. The tests then look at the
 * highest count seen, or at the order of the logged events.
 */
#include "queue/preview_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "jpeg_maker.h"
#include "platform/image/decoder_memory.h"
#include "sandbox.h"

namespace ostrel {
namespace {

using Strings = std::vector<std::string>;

TEST(PreviewMemoryBudget, Is256MegabytesOrAQuarterOfTheMachine) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // A quarter of 32 GiB would be 8 GiB, so the cap of 256 MiB applies, while 512 MiB gives 128
  // MiB. A machine size of 0 gives the full 256 MiB, not a budget of nothing.
  EXPECT_EQ(PreviewMemoryBudget(32 * 1024 * kMiB), 256 * kMiB);
  EXPECT_EQ(PreviewMemoryBudget(512 * kMiB), 128 * kMiB);
  EXPECT_EQ(PreviewMemoryBudget(0), 256 * kMiB);
}

// A pool of four threads whose decodings are counted while they run; each takes a little
// longer than it would, so decodings that may overlap do.
class PreviewPoolBudgetTest : public ::testing::Test {
 protected:
  // All images have the same dimensions, so differences in their estimates come from the options
  // alone.
  std::string Jpeg(const std::string& name, const test::JpegOptions& options) {
    const std::string path = sandbox.Path(name);
    EXPECT_TRUE(test::WriteJpeg(path, 1600, 1200, test::QuadrantPainter(1600, 1200), options));
    return path;
  }

  // Runs every image through a pool with the budget; the most decodings seen at once.
  int MostAtOnce(const Strings& images, std::uint64_t budget, unsigned threads = 4) {
    PreviewPool pool({.threadCount = threads, .memoryBudget = budget, .prepare = Counted()});
    std::vector<std::shared_ptr<PreviewPool::Job>> jobs;
    // All jobs are submitted before the first wait. Waiting after each one would leave nothing to
    // overlap.
    for (const std::string& image : images)
      jobs.push_back(pool.Submit(image, sandbox.Path("")));
    for (const auto& job : jobs)
      EXPECT_TRUE(pool.Wait(job).ok());
    return most_;
  }

  std::function<PreparedPreview(const std::string&, const std::string&)> Counted() {
    return [this](const std::string& image, const std::string& folder) {
      const std::string name = std::filesystem::path(image).filename().string();
      Note("start " + name);
      const int now = ++running_;
      // Raises the maximum without a lock. A failed exchange reloads `seen`, and the loop ends
      // once another thread has stored a value at least as high: with now at 3, a stored 2 is
      // tried again and a stored 4 is left.
      for (int seen = most_; now > seen && !most_.compare_exchange_weak(seen, now);) {
      }
      // The pause lies inside the counted span, so decodings that are allowed to overlap are seen
      // together even when the real work is quick.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      PreparedPreview preview = PreparePreview(image, folder);
      --running_;
      Note("end " + name);
      return preview;
    };
  }

  void Note(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  bool Seen(const std::string& event) {
    std::lock_guard lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  // An event that was not logged gives the size of the list, so it sorts after all the logged
  // ones.
  std::size_t At(const std::string& event) {
    std::lock_guard lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) - events_.begin();
  }

  test::Sandbox sandbox;
  std::atomic<int> running_{0}, most_{0};
  std::mutex mutex_;
  Strings events_;
};

TEST_F(PreviewPoolBudgetTest, ABudgetTooSmallForTwoProgressiveImagesRunsThemOneAtATime) {
  const Strings images = {Jpeg("a.jpg", {.progressive = true}),
                          Jpeg("b.jpg", {.progressive = true}),
                          Jpeg("c.jpg", {.progressive = true})};
  const std::uint64_t one = EstimateDecoderMemory(images[0]);
  // One and a half estimates hold one progressive image but not two, although four threads are
  // free.
  EXPECT_EQ(MostAtOnce(images, one * 3 / 2), 1);
}

TEST_F(PreviewPoolBudgetTest, BaselineImagesUnderTheSameBudgetRunSideBySide) {
  const std::uint64_t progressive = EstimateDecoderMemory(Jpeg("p.jpg", {.progressive = true}));
  Strings images;
  for (int i = 0; i < 8; ++i)
    images.push_back(Jpeg("b" + std::to_string(i) + ".jpg", {}));
  // Four threads could reach 4. The bound of 3 leaves room for a thread that starts late.
  EXPECT_GE(MostAtOnce(images, progressive * 3 / 2), 3);
}

TEST_F(PreviewPoolBudgetTest, AnImageWaitingForMemoryLeavesItsThreadToTheImagesBehindIt) {
  const Strings images = {Jpeg("p1.jpg", {.progressive = true}),
                          Jpeg("p2.jpg", {.progressive = true}), Jpeg("b1.jpg", {})};
  // With two threads, one makes the first progressive image and the other meets the second, which
  // does not fit. If that thread simply waited, b1 could not start until the first image had
  // ended.
  PreviewPool pool({.threadCount = 2,
                    .memoryBudget = EstimateDecoderMemory(images[0]) * 3 / 2,
                    .prepare = Counted()});
  std::vector<std::shared_ptr<PreviewPool::Job>> jobs;
  for (const std::string& image : images)
    jobs.push_back(pool.Submit(image, sandbox.Path("")));
  // The pool's threads, not this one, take the first images.
  while (!Seen("start p1.jpg") && !Seen("start p2.jpg"))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (const auto& job : jobs)
    EXPECT_TRUE(pool.Wait(job).ok());
  // The thread that drew the second progressive image put it aside and made b1 while the
  // first was being made; the second began when the first had ended.
  const std::size_t firstEnd = std::min(At("end p1.jpg"), At("end p2.jpg"));
  EXPECT_LT(At("start b1.jpg"), firstEnd);
  EXPECT_GT(std::max(At("start p1.jpg"), At("start p2.jpg")), firstEnd);
}

TEST_F(PreviewPoolBudgetTest, AnImageLargerThanTheWholeBudgetStillRunsAlone) {
  const Strings images = {Jpeg("a.jpg", {.progressive = true}), Jpeg("b.jpg", {}),
                          Jpeg("c.jpg", {.progressive = true})};
  // No image fits into 1024 bytes. Each must still be made, or the waits would not return, but
  // with no other beside it.
  EXPECT_EQ(MostAtOnce(images, 1024), 1);
}

}  // namespace
}  // namespace ostrel
