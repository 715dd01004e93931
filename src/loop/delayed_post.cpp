/*
 * Sleeps in a thread of its own until the due time or a cancel, then posts the stored message. Two
 * flags under one mutex link that thread with its owner.
 */
#include "loop/delayed_post.h"

#include <utility>

#include "loop/message_queue.h"

namespace ostrel {

void DelayedPost::Schedule(std::chrono::milliseconds delay, WindowMessage message) {
  // The old thread must be joined first: assigning over a joinable std::thread terminates the
  // program, and resetting cancelled_ early could revive the old wait.
  Cancel();
  {
    std::lock_guard lock(mutex_);
    cancelled_ = false;
    waiting_ = true;
  }
  const auto due = std::chrono::steady_clock::now() + delay;
  thread_ = std::thread(
      [this, due, message = std::move(message)]() mutable { Wait(due, std::move(message)); });
}

void DelayedPost::Wait(std::chrono::steady_clock::time_point due, WindowMessage message) {
  {
    std::unique_lock lock(mutex_);
    // The predicate also catches a cancel made before the wait began, and ignores spurious
    // wakeups.
    if (wake_.wait_until(lock, due, [this] { return cancelled_; }))
      return;
    waiting_ = false;
  }
  try {
    messages_.Post(std::move(message));
  } catch (...) {
    // Memory ran out: the retry is not made, nothing else is harmed.
  }
}

void DelayedPost::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    waiting_ = false;
  }
  wake_.notify_all();
  // Joined without the mutex, which the waiting thread needs in order to wake and leave.
  if (thread_.joinable())
    thread_.join();
}

bool DelayedPost::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace ostrel
