/*
 * Resolves a path with realpath and returns it only if what it leads to is of the wanted kind.
 */
#include "platform/files/real_path.h"

#include <sys/stat.h>

#include <cstdlib>

namespace ostrel {

namespace {

std::optional<std::string> RealPathOfKind(const std::string& path, mode_t kind) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real)
    return std::nullopt;
  std::string result = real;
  std::free(real);
  struct stat status;
  // The mask drops the permission bits: mode 0100644 becomes 0100000, which equals S_IFREG.
  if (stat(result.c_str(), &status) != 0 || (status.st_mode & S_IFMT) != kind)
    return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::string> RealFilePath(const std::string& path) {
  return RealPathOfKind(path, S_IFREG);
}

std::optional<std::string> RealFolderPath(const std::string& path) {
  return RealPathOfKind(path, S_IFDIR);
}

}  // namespace ostrel
