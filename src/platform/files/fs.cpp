#include "platform/files/fs.h"

#include <sys/stat.h>

namespace ostrel {

void MakeDirectories(const std::string& path) {
  // Each missing folder on the way is made in turn; the per-user data folders are private.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
  if (!path.empty())
    mkdir(path.c_str(), 0700);
}

}  // namespace ostrel
