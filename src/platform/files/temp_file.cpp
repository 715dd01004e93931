#include "platform/files/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/files/system_error.h"

namespace ostrel {

int CreateTempFile(const std::string& prefix, const std::string& suffix, std::string& path) {
  const char* folder = getenv("TMPDIR");
  std::string pattern = (folder && *folder ? folder : "/tmp");
  pattern += "/" + prefix + "XXXXXX" + suffix;
  const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0)
    return LastSystemError();
  close(fd);
  path = pattern;
  return 0;
}

}  // namespace ostrel
