#pragma once

#include <string>

#include "app/paths.h"

namespace ostrel::test {

// The program's folders all under `root`: "app" (with "Design" and "ostrel.ini"), "data"
// (with "Log" and "Upload") and "config/ostrel.conf", for a window made outside DlgFixture.
AppPaths AppPathsIn(const std::string& root);

}  // namespace ostrel::test
