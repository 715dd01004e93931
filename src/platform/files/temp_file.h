#pragma once

#include <string>

namespace ostrel {

// The program's own folder under the temporary folder ($TMPDIR, else /tmp): "ostrel-<uid>",
// open to this user only. What a crash left there is removed at the next start.
std::string OwnTempFolder();

// Makes the own folder when missing and empties it; at start, before anything is put there.
void ClearOwnTempFolder();

// Creates a new empty file "<prefix>XXXXXX<suffix>" with a unique name in the own temporary
// folder and puts its path into `path`. Returns 0 or the error number.
int CreateTempFile(const std::string& prefix, const std::string& suffix, std::string& path);

}  // namespace ostrel
