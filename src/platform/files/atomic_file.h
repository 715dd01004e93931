#pragma once

#include <string>

namespace ostrel {

// Writes `bytes` as the whole content of `path`: into a temporary file in the same folder
// (a name beginning with "." and ending in ".tmp"), flushed to the disk and renamed over
// `path`. Returns 0, or the errno of the step that failed; the temporary file is then
// removed and `path` is untouched.
int WriteFileAtomically(const std::string& path, const std::string& bytes);

// A name for a temporary file in `folder` that no other call of this process gives, of the
// kind IsAtomicWriteTemporary recognises.
std::string UniqueTemporaryPath(const std::string& folder, const std::string& stem);

// True for the names of the temporary files made here ("." first, ".tmp" last), which a
// crash can leave behind.
bool IsAtomicWriteTemporary(const std::string& name);

}  // namespace ostrel
