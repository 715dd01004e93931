#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "loop/messages.h"

namespace ostrel {

class MessageQueue;
class RunState;

// The worker's only way to the UI: posts in order, each under the queue-file lock so a
// pausing handler of the UI holds the worker still, and waits that let the UI catch up.
class WorkerChannel {
 public:
  WorkerChannel(MessageQueue& messages, std::mutex& queueFiles, std::shared_ptr<RunState> run);

  bool StopRequested() const;

  void Post(WindowMessage message);
  void PostJournal(std::string text);
  // A failure's journal line: the page shows it as an error.
  void PostFailureJournal(std::string text);
  // A display-only update posted from inside a transfer: it takes no hold, so a pausing
  // handler never holds a network call up, and no wait looks at it.
  void PostFromTransfer(WindowMessage message);
  // Returns once the UI has handled everything posted so far, after 100 ms at the latest,
  // and at once when a stop has been asked.
  void WaitForUi();

  // Held around the worker's steps on queue files and preview files.
  std::unique_lock<std::mutex> HoldQueueFiles() { return std::unique_lock(queueFiles_); }

  RunState& run() { return *run_; }

 private:
  MessageQueue& messages_;
  std::mutex& queueFiles_;
  std::shared_ptr<RunState> run_;
  std::uint64_t lastTicket_ = 0;
};

}  // namespace ostrel
