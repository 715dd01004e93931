/*
 * Asks libmagic for a MIME type based on content, so the file's name plays no part. TypeOfFile
 * reads the start of the file and hands it to TypeOfBytes, where all failures end in the same
 * fallback type.
 */
#include "platform/image/content_sniffer.h"

#include <fcntl.h>
#include <magic.h>
#include <unistd.h>

namespace ostrel {

namespace {
constexpr const char* kUnknownType = "application/octet-stream";
constexpr std::size_t kSniffedBytes = 256;
}  // namespace

ContentSniffer::ContentSniffer() {
  magic_ = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
  // Without a loaded database the handle is useless; null makes TypeOfBytes answer kUnknownType
  // from then on.
  if (magic_ && magic_load(magic_, nullptr) != 0) {
    magic_close(magic_);
    magic_ = nullptr;
  }
}

ContentSniffer::~ContentSniffer() {
  if (magic_)
    magic_close(magic_);
}

std::string ContentSniffer::TypeOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return kUnknownType;
  char buffer[kSniffedBytes];
  std::size_t filled = 0;
  // A read may bring less than asked, so it repeats until the buffer is full or the file ends.
  while (filled < sizeof buffer) {
    const ssize_t got = ::read(fd, buffer + filled, sizeof buffer - filled);
    if (got <= 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return TypeOfBytes(std::string(buffer, filled));
}

std::string ContentSniffer::TypeOfBytes(const std::string& bytes) {
  if (!magic_ || bytes.empty())
    return kUnknownType;
  const char* type = magic_buffer(magic_, bytes.data(), bytes.size());
  if (!type || !*type)
    return kUnknownType;
  return type;
}

}  // namespace ostrel
