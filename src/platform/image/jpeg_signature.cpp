/*
 * Tests a file for the JPEG signature by reading its first three bytes.
 */
#include "platform/image/jpeg_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/system_error.h"

namespace ostrel {

int ReadStartsAsJpeg(const std::string& path, bool& isJpeg) {
  isJpeg = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return LastSystemError();
  unsigned char lead[3] = {};
  const ssize_t got = ::read(fd, lead, sizeof lead);
  // The error number is taken before close, which may overwrite errno. A file shorter than three
  // bytes is no error, just not a JPEG.
  const int error = got < 0 ? LastSystemError() : 0;
  ::close(fd);
  isJpeg = got == 3 && lead[0] == 0xFF && lead[1] == 0xD8 && lead[2] == 0xFF;
  return error;
}

}  // namespace ostrel
