#pragma once

#include <string>

namespace ostrel {

// Creates a new empty file "<prefix>XXXXXX<suffix>" with a unique name in the temporary folder
// ($TMPDIR, else /tmp) and puts its path into `path`. Returns 0 or the error number.
int CreateTempFile(const std::string& prefix, const std::string& suffix, std::string& path);

}  // namespace ostrel
