#pragma once

// An HTTP peer that takes a connection, reads the first bytes of the request and then stops
// reading and never answers, so the client's upload blocks as it would on a stalled network.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "loopback_listener.h"

namespace ostrel::test {

class StalledHttpServer {
 public:
  explicit StalledHttpServer(std::size_t bytesBeforeStall) : limit_(bytesBeforeStall) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~StalledHttpServer() {
    done_ = true;
    thread_.join();
  }

  int port() const { return listener_.port(); }
  int connections() const { return connections_; }
  bool stalled() const { return stalled_; }
  // Reads on again, discarding what comes, so a client that has given up is seen to leave.
  void Resume() { resume_ = true; }
  // True once the client has closed the connection; `received` the bytes it had sent.
  bool clientLeft() const { return clientLeft_; }
  std::size_t received() const { return received_; }

 private:
  void Serve() {
    while (!done_) {
      pollfd waiting{listener_.fd(), POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0)
        continue;
      const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        continue;
      ++connections_;
      std::size_t got = 0;
      char buffer[4096];
      while (!done_ && got < limit_) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
          continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        got += static_cast<std::size_t>(n);
      }
      stalled_ = true;
      while (!done_ && !resume_) {
        pollfd none{fd, 0, 0};
        ::poll(&none, 1, 20);
      }
      while (!done_ && !clientLeft_) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
          continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          clientLeft_ = true;
        } else {
          got += static_cast<std::size_t>(n);
        }
      }
      received_ = got;
      ::close(fd);
    }
  }

  const std::size_t limit_;
  LoopbackListener listener_;
  std::thread thread_;
  std::atomic<bool> done_{false}, stalled_{false}, resume_{false}, clientLeft_{false};
  std::atomic<std::size_t> received_{0};
  std::atomic<int> connections_{0};
};

}  // namespace ostrel::test
