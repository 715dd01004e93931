#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "loop/messages.h"

namespace ostrel {

class MessageQueue;

// Posts one message to the message queue after a delay, from a thread of its own, so a
// timer needs nothing of the shell. A new Schedule replaces the one waiting; Cancel and the
// destructor end the wait at once and join the thread.
class DelayedPost {
 public:
  explicit DelayedPost(MessageQueue& messages) : messages_(messages) {}
  ~DelayedPost() { Cancel(); }
  DelayedPost(const DelayedPost&) = delete;
  DelayedPost& operator=(const DelayedPost&) = delete;

  void Schedule(std::chrono::milliseconds delay, WindowMessage message);
  void Cancel();
  // True from a Schedule until its message is posted or it is cancelled.
  bool Waiting() const;

 private:
  void Wait(std::chrono::steady_clock::time_point due, WindowMessage message);

  MessageQueue& messages_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool cancelled_ = false;
  bool waiting_ = false;
  std::thread thread_;
};

}  // namespace ostrel
