/*
 * Turns a count of seconds into local-time text through the C library and reads the clock in the
 * same unit.
 */
#include "platform/text/local_time.h"

#include <ctime>

namespace ostrel {

std::string FormatLocalTime(std::int64_t seconds, const char* pattern) {
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&moment, &local))
    return {};
  char text[128];
  // strftime returns 0 when the text and its terminator do not fit, and the unfinished buffer is
  // then never read.
  const std::size_t length = std::strftime(text, sizeof text, pattern, &local);
  return std::string(text, length);
}

std::int64_t NowSeconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace ostrel
