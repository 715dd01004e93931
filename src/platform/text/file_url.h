#pragma once

#include <string>

namespace ostrel {

// "file://" and the absolute path, percent-encoded where a URL needs it.
std::string FileUrl(const std::string& path);

}  // namespace ostrel
