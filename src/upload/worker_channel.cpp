/*
 * Hands the worker's messages to the shared MessageQueue and keeps the ticket of the latest locked
 * post. WaitForUi waits on that one ticket, so a single wait stands for the posts before it as
 * well.
 */
#include "upload/worker_channel.h"

#include <chrono>

#include "journal/journal.h"
#include "loop/message_queue.h"
#include "upload/run_state.h"

namespace ostrel {

namespace {
constexpr std::chrono::milliseconds kUiCatchUp{100};
}  // namespace

WorkerChannel::WorkerChannel(MessageQueue& messages, std::mutex& queueFiles,
                             std::shared_ptr<RunState> run)
    : messages_(messages), queueFiles_(queueFiles), run_(std::move(run)) {}

bool WorkerChannel::StopRequested() const {
  return run_->StopRequested();
}

// The mutex is not recursive: a thread that still holds the lock from HoldQueueFiles has to
// release it before this or either journal post, or it blocks on itself.
void WorkerChannel::Post(WindowMessage message) {
  std::lock_guard lock(queueFiles_);
  lastTicket_ = messages_.Post(std::move(message));
}

void WorkerChannel::PostJournal(std::string text) {
  std::lock_guard lock(queueFiles_);
  lastTicket_ = PostJournalText(messages_, std::move(text));
}

void WorkerChannel::PostFailureJournal(std::string text) {
  std::lock_guard lock(queueFiles_);
  lastTicket_ = messages_.Post(JournalTextMessage{std::move(text), "error"});
}

void WorkerChannel::PostFromTransfer(WindowMessage message) {
  messages_.Post(std::move(message));
}

void WorkerChannel::WaitForUi() {
  messages_.WaitHandled(lastTicket_, kUiCatchUp, [this] { return run_->StopRequested(); });
}

}  // namespace ostrel
