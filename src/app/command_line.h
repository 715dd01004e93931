#pragma once

#include <string>
#include <vector>

namespace ostrel {

// What the command line asks for. An argument that begins with "-" or "/" is a switch; its
// name is compared without regard to case. The registration and embedding switches have no
// work to do here, so they end the program at once; every other such switch and every other
// argument is ignored. Arguments that begin with "--" are long options, spelled exactly: the
// known ones are below, any other is an error.
struct CommandLine {
  bool endAtOnce = false;
  // "--automation": lets WebKitWebDriver drive the window (used by the tests).
  bool webDriverAutomation = false;
  bool showHelp = false;      // "--help"
  bool showVersion = false;   // "--version"
  std::string unknownOption;  // the first long option that is none of ours
};

// `arguments` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What "--help" prints.
std::string HelpText();
// What "--version" prints.
std::string VersionText();
// What an unknown long option prints (to the error output).
std::string UnknownOptionText(const std::string& option);

}  // namespace ostrel
