#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Standard Base64 (RFC 4648) of the bytes: "=" padding, no line breaks.
std::string Base64EncodeBytes(std::string_view bytes);

// Base64 of UTF-8 text turned into the service's code page first (a character the code page
// cannot hold becomes "?"; an unknown code page leaves the UTF-8 bytes).
std::string Base64Encode(const std::string& text, const std::string& codePage);

}  // namespace ostrel
