// The single-instance kit: a lock file taken with flock orders the start of instances, and
// the instance that shows its window listens on a Unix socket beside it. A later instance
// connects, asks for "present" and waits briefly for the answer. Both files live in the
// user's runtime folder, which only that user can enter; the listener also checks the
// peer's user id.
#include "app/instance_checker.h"

#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/files/file_ops.h"

namespace ostrel {

namespace {

constexpr char kRequest[] = "present\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kAnswerWaitMs = 2000;
constexpr int kRequestWaitMs = 200;

std::string RuntimeFile(const std::string& name, const char* suffix) {
  return std::string(g_get_user_runtime_dir()) + "/" + name + suffix;
}

std::optional<sockaddr_un> SocketAddress(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path))
    return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A connection to the published instance, or -1 when none listens.
int ConnectToPublished(const std::string& path) {
  const auto address = SocketAddress(path);
  if (!address)
    return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == geteuid();
}

// Serves one connection. The asking instance writes its request right after connecting, so
// the short wait never holds the UI thread noticeably.
void ServeClient(int fd, const std::function<void()>& present) {
  std::string received;
  char buffer[16];
  pollfd readable{fd, POLLIN, 0};
  while (received.size() < sizeof(kRequest) - 1 && poll(&readable, 1, kRequestWaitMs) > 0) {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got <= 0)
      break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  if (received == kRequest) {
    if (present)
      present();
    WriteAll(fd, kAnswer, sizeof(kAnswer) - 1);
  }
}

gboolean OnConnection(gint listening, GIOCondition, gpointer data) {
  const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0)
    return G_SOURCE_CONTINUE;
  if (PeerIsThisUser(fd))
    ServeClient(fd, *static_cast<std::function<void()>*>(data));
  close(fd);
  return G_SOURCE_CONTINUE;
}

}  // namespace

CInstanceChecker::CInstanceChecker(std::string name) : name_(std::move(name)) {}

CInstanceChecker::~CInstanceChecker() {
  if (listenFd_ >= 0) {
    // Under the lock, so no starting instance sees the socket gone and binds its own in
    // between its removal and our close.
    TakeStartupLock();
    g_source_remove(watchId_);
    RemoveFileQuietly(RuntimeFile(name_, ".socket"));
    close(listenFd_);
  }
  if (lockFd_ >= 0)
    close(lockFd_);
}

void CInstanceChecker::TakeStartupLock() {
  if (lockFd_ >= 0)
    return;
  const std::string path = RuntimeFile(name_, ".lock");
  lockFd_ = OpenLockFile(path);
  if (lockFd_ < 0)
    return;
  while (flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

bool CInstanceChecker::PreviousInstanceRunning() {
  if (listenFd_ >= 0)
    return false;
  const int fd = ConnectToPublished(RuntimeFile(name_, ".socket"));
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

void CInstanceChecker::ActivatePreviousInstance() {
  const int fd = ConnectToPublished(RuntimeFile(name_, ".socket"));
  if (fd >= 0) {
    if (WriteAll(fd, kRequest, sizeof(kRequest) - 1)) {
      // Wait for the answer, so the first window is presented before this process ends.
      pollfd answer{fd, POLLIN, 0};
      char buffer[8];
      if (poll(&answer, 1, kAnswerWaitMs) > 0) {
        const ssize_t ignored = recv(fd, buffer, sizeof(buffer), 0);
        static_cast<void>(ignored);
      }
    }
    close(fd);
  }
  if (lockFd_ >= 0) {
    close(lockFd_);
    lockFd_ = -1;
  }
}

void CInstanceChecker::Publish(std::function<void()> present) {
  present_ = std::move(present);
  const std::string path = RuntimeFile(name_, ".socket");
  const auto address = SocketAddress(path);
  if (listenFd_ < 0 && address && !PreviousInstanceRunning()) {
    // What is left at the path belongs to an instance that is gone.
    RemoveFileQuietly(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
        listen(fd, 8) == 0) {
      listenFd_ = fd;
      watchId_ = g_unix_fd_add(fd, G_IO_IN, OnConnection, &present_);
    } else if (fd >= 0) {
      close(fd);
    }
  }
  if (lockFd_ >= 0) {
    close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace ostrel
