#pragma once

#include <string>

namespace ostrel {

// Creates the folder and its missing parents; failures are ignored.
void MakeDirectories(const std::string& path);

}  // namespace ostrel
