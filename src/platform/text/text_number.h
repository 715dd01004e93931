#pragma once

#include <string>

namespace ostrel {

// The integer at the start of `text`, read as the C library's atoi reads it: leading white
// space, at most one sign, then decimal digits up to the first other character. No digits
// gives 0; a number beyond the range of int gives INT_MAX or INT_MIN instead of overflowing.
int ParseLeadingInt(const std::string& text);

}  // namespace ostrel
