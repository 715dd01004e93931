/*
 * Lists a folder and puts its names into natural order. ListDirectory reads the entries one by
 * one, drops those that HasExtension rejects, finds out which are folders and sorts the rest.
 * NaturalCompare walks two names side by side, and NaturalLess breaks its ties, so the result does
 * not depend on the order in which readdir gives the entries.
 */
#include "platform/files/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/text/ascii.h"

namespace ostrel {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// <0, 0 or >0 as `a` sorts before, with or after `b`, digit runs by value. GLib's
// g_utf8_collate_key_for_filename is not used: it puts "img_1" before "img_01", where equal
// values must fall back to byte order, and its order changes with the locale's collation.
int NaturalCompare(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ai = i, bj = j;
      while (ai < a.size() && a[ai] == '0')
        ++ai;  // leading zeros do not change the value
      while (bj < b.size() && b[bj] == '0')
        ++bj;
      std::size_t aEnd = ai, bEnd = bj;
      while (aEnd < a.size() && IsDigit(a[aEnd]))
        ++aEnd;
      while (bEnd < b.size() && IsDigit(b[bEnd]))
        ++bEnd;
      // With the zeros gone, the longer run is the larger number: in img_2 and img_10 it is one
      // digit against two. Nothing is converted to an integer, so a long run cannot overflow.
      if (aEnd - ai != bEnd - bj)
        return aEnd - ai < bEnd - bj ? -1 : 1;
      for (; ai < aEnd; ++ai, ++bj) {
        if (a[ai] != b[bj])
          return a[ai] < b[bj] ? -1 : 1;
      }
      i = aEnd;
      j = bEnd;
      continue;
    }
    const unsigned char ca = LowerAscii(a[i]), cb = LowerAscii(b[j]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  return 0;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  const int order = NaturalCompare(a, b);
  // "img_01" and "img_1" compare as 0 above; their bytes then put "img_01" first.
  return order != 0 ? order < 0 : a < b;
}

bool HasExtension(const std::string& name, const std::string& extension) {
  // The sizes are unsigned, so without this test the subtraction would wrap round for a name
  // shorter than the extension.
  if (name.size() < extension.size())
    return false;
  const std::size_t start = name.size() - extension.size();
  for (std::size_t k = 0; k < extension.size(); ++k) {
    if (LowerAscii(name[start + k]) != LowerAscii(extension[k]))
      return false;
  }
  return true;
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& folder,
                                                         const std::string& extension) {
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..")
      continue;
    if (!extension.empty() && !HasExtension(name, extension))
      continue;
    bool isFolder = item->d_type == DT_DIR;
    // Some file systems give no type, and a link's own type says nothing of its target, so both
    // are looked up; flag 0 follows links. A dangling link fails here and is listed as no folder.
    if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
      struct stat info;
      isFolder = fstatat(dirfd(dir), item->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({name, isFolder});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return NaturalLess(a.name, b.name);
  });
  return entries;
}

}  // namespace ostrel
