#pragma once

#include <string>

namespace ostrel {

// `text` with every CR LF pair turned into one space; a lone CR or LF stays.
std::string CrLfToSpace(const std::string& text);

// `text` with every CR LF pair, and then every LF that is left, turned into one space; a lone
// CR stays.
std::string CrLfAndLfToSpace(const std::string& text);

// `text` with every CR and every LF turned into a space of its own.
std::string EachLineBreakToSpace(const std::string& text);
bool HasLineBreak(const std::string& text);

}  // namespace ostrel
