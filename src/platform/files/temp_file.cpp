#include "platform/files/temp_file.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/files/system_error.h"

namespace ostrel {

namespace {

// Makes the folder when missing and accepts it only as a real folder of ours that nobody
// else may enter; 0 or the error number.
int PrepareOwnFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return LastSystemError();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return LastSystemError();
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    errno = EACCES;
    return LastSystemError();
  }
  return 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::string OwnTempFolder() {
  const char* folder = getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/ostrel-" + std::to_string(::getuid());
}

void ClearOwnTempFolder() {
  const std::string folder = OwnTempFolder();
  if (PrepareOwnFolder(folder) != 0)
    return;  // nothing of ours can be in a folder we do not own
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir)
    return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      ::unlinkat(dirfd(dir.get()), name.c_str(), 0);  // a file that stays is found next start
  }
}

int CreateTempFile(const std::string& prefix, const std::string& suffix, std::string& path) {
  const std::string folder = OwnTempFolder();
  if (const int number = PrepareOwnFolder(folder); number != 0)
    return number;
  std::string pattern = folder + "/" + prefix + "XXXXXX" + suffix;
  const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0)
    return LastSystemError();
  close(fd);
  path = pattern;
  return 0;
}

}  // namespace ostrel
