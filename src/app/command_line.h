#pragma once

#include <string>
#include <vector>

namespace ostrel {

// What the command line asks for. An argument that begins with "-" or "/" is a switch; its
// name is compared without regard to case. The registration and embedding switches have no
// work to do here, so they end the program at once; every other argument is ignored.
struct CommandLine {
  bool endAtOnce = false;
  // "--automation": lets WebKitWebDriver drive the window (used by the tests).
  bool webDriverAutomation = false;
};

// `arguments` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace ostrel
