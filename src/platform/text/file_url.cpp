/*
 * Builds a file URL from a path, making it absolute first and percent-encoding byte by byte.
 */
#include "platform/text/file_url.h"

#include <cstring>
#include <filesystem>

namespace ostrel {

namespace {

// The characters a URL path carries as they are: unreserved, sub-delimiters, ":", "@", "/".
bool StaysAsItIs(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  // strchr also finds the terminating zero, so a zero byte has to be excluded first.
  return c != '\0' && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

}  // namespace

std::string FileUrl(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute.front() != '/') {
    std::error_code ignored;
    absolute = std::filesystem::absolute(path, ignored).string();
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 0x7F. A space becomes %20, and
  // "%" itself becomes %25.
  for (unsigned char c : absolute) {
    if (StaysAsItIs(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return url;
}

}  // namespace ostrel
