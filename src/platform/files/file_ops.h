#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The file-system steps of the queue and the upload. The raising ones throw a FileError
// with the system error number and the path; the others report nothing.

// The size of the file (a symbolic link counts as what it points to).
std::uint64_t FileSize(const std::string& path);
// True when the path names anything that can be looked at.
bool PathExists(const std::string& path);
// True when nothing, not even a dangling symbolic link, has the name.
bool NameFree(const std::string& path);
// True for a folder, and for a path whose attributes cannot be read.
bool IsFolderOrUnreadable(const std::string& path);

void RemoveFile(const std::string& path);
// For what may be gone already, or whose loss nobody needs to hear of.
void RemoveFileQuietly(const std::string& path);
// Returns 0 or the errno of the failure.
int RenameFile(const std::string& from, const std::string& to);

// Opens the file for reading and writing, made private to the user when it is new; the
// descriptor is not inherited by child processes. -1 when that fails.
int OpenLockFile(const std::string& path);

}  // namespace ostrel
