#pragma once

#include <string>

namespace ostrel {

// Creates the folder and its missing parents; failures are ignored.
void MakeDirectories(const std::string& path);

// True when nothing is at the path (not when it merely cannot be looked at).
bool PathMissing(const std::string& path);

}  // namespace ostrel
