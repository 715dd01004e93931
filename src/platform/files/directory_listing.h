#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

struct DirectoryEntry {
  std::string name;  // without the folder
  bool isFolder = false;
};

// True when `a` comes before `b` in the order a file manager shows: runs of digits compare by
// their value (img_2 before img_10), letters A-Z without regard to case, other bytes by
// value; names that compare equal that way fall back to plain byte order, so the order is
// total.
bool NaturalLess(const std::string& a, const std::string& b);

// The entries of a folder (without "." and ".."), in natural name order. With `extension`
// (".jpg", ".txt"), only names ending in it, letters compared without regard to A-Z case.
// A symbolic link counts as what it points to. None when the folder cannot be read.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& folder,
                                                         const std::string& extension = {});

// True when `name` ends in `extension`, A-Z case ignored.
bool HasExtension(const std::string& name, const std::string& extension);

}  // namespace ostrel
