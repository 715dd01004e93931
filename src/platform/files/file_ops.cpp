/*
 * Thin wrappers over the POSIX file calls that differ in how they report failure. FileSize and
 * RemoveFile throw through RaiseFileError, the queries fold a failure into their answer, and
 * RenameFile and OpenLockFile hand back a code.
 */
#include "platform/files/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/file_error.h"
#include "platform/files/system_error.h"

namespace ostrel {

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    RaiseFileError(LastSystemError(), path);
  return static_cast<std::uint64_t>(info.st_size);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool NameFree(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, so for a dangling link this and PathExists are both false.
  return ::lstat(path.c_str(), &info) != 0;
}

bool IsFolderOrUnreadable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode);
}

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0)
    RaiseFileError(LastSystemError(), path);
}

void RemoveFileQuietly(const std::string& path) {
  ::unlink(path.c_str());
}

int OpenLockFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

int RenameFile(const std::string& from, const std::string& to) {
  // This is the plain errno, not a number from SystemErrorNumber.
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace ostrel
