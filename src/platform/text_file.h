#pragma once

#include <string>
#include <vector>

namespace ostrel {

// Reads a whole text file into lines (encoding from the byte-order mark, else the locale's
// charset; lines end at CR, LF or CR LF). False when the file cannot be read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace ostrel
