#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "loop/messages.h"

namespace ostrel {

// The ordered message queue of the main window. Any thread posts; the UI thread takes the
// messages in posting order and reports each one handled, so a poster can wait until the UI
// has caught up with everything it posted.
class MessageQueue {
 public:
  using Wake = std::function<void()>;

  // Called from the posting thread after each post, so the UI side can schedule a drain.
  void SetWake(Wake wake);

  // Returns the message's ticket: 1 for the first message ever posted, then 2, 3, ...
  std::uint64_t Post(WindowMessage message);

  // UI thread: the oldest message not yet taken, with its ticket.
  std::optional<std::pair<std::uint64_t, WindowMessage>> Take();
  // UI thread: the message with this ticket has been handled (or dropped).
  void MarkHandled(std::uint64_t ticket);

  bool Empty() const;
  std::uint64_t HandledUpTo() const;

  // Waits until every message up to `ticket` has been handled, `timeout` has passed, or
  // `interrupted` returns true; Interrupt() wakes waiters so they look at it again.
  void WaitHandled(std::uint64_t ticket, std::chrono::milliseconds timeout,
                   const std::function<bool()>& interrupted);
  void Interrupt();

 private:
  mutable std::mutex mutex_;
  std::condition_variable handled_;
  std::deque<std::pair<std::uint64_t, WindowMessage>> queue_;
  std::uint64_t lastTicket_ = 0;
  std::uint64_t handledUpTo_ = 0;
  Wake wake_;
};

}  // namespace ostrel
