#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// Local time of `seconds` since 1970 formatted with a strftime pattern; empty when the
// conversion fails or the result would exceed 127 characters.
std::string FormatLocalTime(std::int64_t seconds, const char* pattern);

// The current time in whole seconds since 1970.
std::int64_t NowSeconds();

}  // namespace ostrel
