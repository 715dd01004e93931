/*
 * Carries a stop to the worker through an atomic flag, and the worker's end back through a
 * mutex-guarded flag and a condition variable.
 */
#include "upload/run_state.h"

#include "loop/message_queue.h"

namespace ostrel {

void RunState::RequestStop() {
  // Set before the wake, so a roused worker already sees the request.
  stop_.store(true);
  if (messages_)
    messages_->Interrupt();
}

void RunState::MarkEnded() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  endedChanged_.notify_all();
}

bool RunState::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool RunState::WaitEnded(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return endedChanged_.wait_for(lock, limit, [this] { return ended_; });
}

}  // namespace ostrel
