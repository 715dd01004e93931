/*
 * Tracks a run's sockets under one mutex so that another thread can shut them all down. Sockets
 * made by Open are held until Close; accepted ones carry their addresses and are dropped by
 * ForgetAccepted. The cut is permanent for the object.
 */
#include "platform/net/socket_registry.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ostrel {

int SocketRegistry::Open(int domain, int type, int protocol) {
  // Held from the check to the insertion, so a cut cannot fall between them and miss the new
  // socket.
  std::lock_guard lock(mutex_);
  if (cut_) {
    errno = ECONNABORTED;
    return -1;
  }
  const int fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  if (fd >= 0)
    sockets_[fd] = std::nullopt;
  return fd;
}

int SocketRegistry::Close(int fd) {
  // Closed under the lock, so a cut never meets the number after it was given out again.
  std::lock_guard lock(mutex_);
  sockets_.erase(fd);
  return ::close(fd);
}

void SocketRegistry::AddAccepted(int fd) {
  std::lock_guard lock(mutex_);
  // CutAll has already walked the map, so a late arrival is shut down here.
  if (cut_) {
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  std::string addresses = Addresses(fd);
  if (!addresses.empty())
    sockets_[fd] = std::move(addresses);
}

void SocketRegistry::ForgetAccepted() {
  std::lock_guard lock(mutex_);
  for (auto it = sockets_.begin(); it != sockets_.end();) {
    it = it->second ? sockets_.erase(it) : std::next(it);
  }
}

void SocketRegistry::CutAll() {
  std::lock_guard lock(mutex_);
  cut_ = true;
  for (const auto& [fd, addresses] : sockets_) {
    // An accepted descriptor may have been closed and its number reused; differing addresses then
    // spare the unrelated socket.
    if (!addresses || Addresses(fd) == *addresses)
      ::shutdown(fd, SHUT_RDWR);
  }
}

bool SocketRegistry::IsCut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

std::string SocketRegistry::Addresses(int fd) {
  sockaddr_storage local{}, peer{};
  socklen_t localSize = sizeof local, peerSize = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
    return {};
  }
  // Raw bytes serve as the key, for comparison only; two IPv4 addresses of 16 bytes make 32.
  std::string key(reinterpret_cast<const char*>(&local), localSize);
  key.append(reinterpret_cast<const char*>(&peer), peerSize);
  return key;
}

}  // namespace ostrel
