/*
 * Replaces a file by writing a hidden temporary beside it and renaming that over the target, so
 * readers see the old content or the new, never a part. Errors come back as errno values, 0
 * meaning success, and the first one is kept through the cleanup.
 */
#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace ostrel {

namespace {

constexpr char kSuffix[] = ".tmp";

int WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may accept fewer bytes than asked, so the loop continues from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The same folder keeps both names on one file system, which rename needs.
  std::string temporary = folder + "." + name + ".XXXXXX" + kSuffix;

  const int fd = mkostemps(temporary.data(), sizeof kSuffix - 1, O_CLOEXEC);
  if (fd < 0)
    return errno;
  int error = WriteAll(fd, bytes);
  // Flushed before the rename, lest a crash leave the final name on unwritten data.
  if (error == 0 && fsync(fd) != 0)
    error = errno;
  if (close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0)
    unlink(temporary.c_str());
  return error;
}

std::string UniqueTemporaryPath(const std::string& folder, const std::string& stem) {
  static std::atomic<unsigned long> counter{0};
  return folder + "/." + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
         kSuffix;
}

bool IsAtomicWriteTemporary(const std::string& name) {
  const std::size_t suffix = sizeof kSuffix - 1;
  // At least one character must stand between dot and suffix: ".a.tmp" passes, "..tmp" does not.
  return name.size() > suffix + 1 && name[0] == '.' &&
         name.compare(name.size() - suffix, suffix, kSuffix) == 0;
}

}  // namespace ostrel
