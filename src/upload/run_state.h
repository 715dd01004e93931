#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/net/socket_registry.h"

namespace ostrel {

class MessageQueue;

// What one upload run shares between its worker and the UI side. The worker holds it for as
// long as it lives, so a worker that outlives the UI side's wait still sees its own stop
// request and its own sockets, and never those of a newer run.
class RunState {
 public:
  RunState(std::uint64_t id, MessageQueue* messages) : id_(id), messages_(messages) {}

  std::uint64_t id() const { return id_; }

  // Asks the worker to stop and wakes it from its waits for the UI.
  void RequestStop();
  bool StopRequested() const { return stop_.load(); }

  // The worker's last act.
  void MarkEnded();
  bool Ended() const;
  // True when the worker ended within `limit`.
  bool WaitEnded(std::chrono::milliseconds limit) const;

  SocketRegistry& sockets() { return sockets_; }

 private:
  const std::uint64_t id_;
  MessageQueue* const messages_;
  std::atomic<bool> stop_{false};
  SocketRegistry sockets_;
  mutable std::mutex mutex_;
  mutable std::condition_variable endedChanged_;
  bool ended_ = false;
};

}  // namespace ostrel
