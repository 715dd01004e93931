/*
 * Holds a loopback TCP socket whose port the kernel picks, so tests need no fixed port numbers.
 */
#include "loopback_listener.h"

#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::test {

LoopbackListener::LoopbackListener(bool listening, int backlog)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // sin_port stays 0, which asks bind for a free port; getsockname then writes the chosen one into
  // address_.
  address_.sin_family = AF_INET;
  address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address_;
  ::bind(fd_, reinterpret_cast<sockaddr*>(&address_), size);
  if (listening)
    ::listen(fd_, backlog);
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &size);
}

LoopbackListener::~LoopbackListener() {
  Close();
}

void LoopbackListener::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  // Makes a second Close, such as the destructor's, do nothing.
  fd_ = -1;
}

int ClosedLoopbackPort() {
  LoopbackListener bound(false);
  return bound.port();
}

}  // namespace ostrel::test
