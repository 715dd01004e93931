#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Letters A to Z as a to z; every other byte (UTF-8 included) stays as it is, whatever the
// locale says.
char LowerAscii(char c);
std::string LowerAscii(std::string_view text);

// True when `text` begins with `prefix`, A to Z matching a to z.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace ostrel
