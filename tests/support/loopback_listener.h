#pragma once

#include <netinet/in.h>

namespace ostrel::test {

// A TCP socket on 127.0.0.1 with a port the system chose, listening unless told otherwise;
// closed with the object.
class LoopbackListener {
 public:
  explicit LoopbackListener(bool listening = true, int backlog = 4);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return ntohs(address_.sin_port); }
  const sockaddr_in& address() const { return address_; }

  // Closes the socket now; its port then has nothing behind it.
  void Close();

 private:
  int fd_ = -1;
  sockaddr_in address_{};
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedLoopbackPort();

}  // namespace ostrel::test
