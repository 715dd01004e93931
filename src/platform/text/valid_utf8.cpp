#include "platform/text/valid_utf8.h"

#include <glib.h>

namespace ostrel {

std::string ValidUtf8(const std::string& text) {
  // GLib's answer ends at its first zero byte, so the stretches between zero bytes go alone.
  std::string result;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\0', start);
    const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
    char* valid = g_utf8_make_valid(text.data() + start, static_cast<gssize>(length));
    result += valid;
    g_free(valid);
    if (end == std::string::npos)
      return result;
    result += '\0';
    start = end + 1;
  }
}

}  // namespace ostrel
