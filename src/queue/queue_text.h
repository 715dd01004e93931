#pragma once

#include <string>

namespace ostrel {

// The path with only the letters A to Z lowered; Cyrillic and every other character stay.
std::string LowerAsciiLetters(const std::string& text);

// The path in a double quote on each side, as journal texts show paths.
std::string Quoted(const std::string& path);

}  // namespace ostrel
