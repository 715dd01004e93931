#include "upload/worker_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "loop/message_queue.h"
#include "upload/run_state.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

TEST(WorkerChannelTest, EachWaitForTheUiEndsAsSoonAsTheUiHasHandledThePosts) {
  constexpr int kMessages = 40;
  MessageQueue messages;
  std::mutex queueFiles;
  auto run = std::make_shared<RunState>(1, &messages);
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    WorkerChannel channel(messages, queueFiles, run);
    for (int i = 0; i < kMessages; ++i) {
      channel.PostJournal("запись");
      channel.WaitForUi();
    }
  });
  // A UI that takes 5 ms over each message.
  for (int handled = 0; handled < kMessages;) {
    if (auto next = messages.Take()) {
      std::this_thread::sleep_for(5ms);
      messages.MarkHandled(next->first);
      ++handled;
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  worker.join();
  // Woken by each mark, the run takes about 40 x 5 ms; a wait that sleeps out its whole
  // 100 ms instead makes it 40 x 100 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kMessages * 100ms / 2);
}

}  // namespace
}  // namespace ostrel
