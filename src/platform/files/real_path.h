#pragma once

#include <optional>
#include <string>

namespace ostrel {

// The path of `path` with every symbolic link, "." and ".." resolved; none when it does not
// exist or is no regular file (or folder, for RealFolderPath).
std::optional<std::string> RealFilePath(const std::string& path);
std::optional<std::string> RealFolderPath(const std::string& path);

}  // namespace ostrel
