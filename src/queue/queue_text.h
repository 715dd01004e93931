#pragma once

#include <string>

namespace ostrel {

// The path in a double quote on each side, as journal texts show paths.
std::string Quoted(const std::string& path);

}  // namespace ostrel
