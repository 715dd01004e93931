#include "platform/files/fs.h"

#include <sys/stat.h>

#include <cerrno>

namespace ostrel {

void MakeDirectories(const std::string& path) {
  // Each missing folder on the way is made in turn; the per-user data folders are private.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
  if (!path.empty())
    mkdir(path.c_str(), 0700);
}

bool PathMissing(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace ostrel
