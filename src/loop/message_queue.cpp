/*
 * Post numbers each message under the mutex, Take hands them out oldest first, and MarkHandled
 * raises one high-water mark that WaitHandled sleeps on. Tickets must be marked in the order
 * taken: marking 5 also releases a poster waiting for 3.
 */
#include "loop/message_queue.h"

#include <algorithm>

namespace ostrel {

void MessageQueue::SetWake(Wake wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

std::uint64_t MessageQueue::Post(WindowMessage message) {
  Wake wake;
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    ticket = ++lastTicket_;
    queue_.emplace_back(ticket, std::move(message));
    wake = wake_;
  }
  // Runs on a copy and outside the lock, so the callback may call back into the queue without
  // deadlocking on the mutex.
  if (wake)
    wake();
  return ticket;
}

std::optional<std::pair<std::uint64_t, WindowMessage>> MessageQueue::Take() {
  std::lock_guard lock(mutex_);
  if (queue_.empty())
    return std::nullopt;
  auto front = std::move(queue_.front());
  queue_.pop_front();
  return front;
}

void MessageQueue::MarkHandled(std::uint64_t ticket) {
  {
    std::lock_guard lock(mutex_);
    handledUpTo_ = std::max(handledUpTo_, ticket);
  }
  handled_.notify_all();
}

bool MessageQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

std::uint64_t MessageQueue::HandledUpTo() const {
  std::lock_guard lock(mutex_);
  return handledUpTo_;
}

void MessageQueue::WaitHandled(std::uint64_t ticket, std::chrono::milliseconds timeout,
                               const std::function<bool()>& interrupted) {
  std::unique_lock lock(mutex_);
  handled_.wait_for(lock, timeout,
                    [&] { return handledUpTo_ >= ticket || (interrupted && interrupted()); });
}

// Passing through the mutex keeps the notice from falling between a waiter's check and its sleep,
// where it would be lost.
void MessageQueue::Interrupt() {
  { std::lock_guard lock(mutex_); }
  handled_.notify_all();
}

}  // namespace ostrel
