#include "app/command_line.h"

#include <algorithm>

#include "platform/text/ascii.h"

namespace ostrel {

namespace {

// Regserver, Register, Unregserver, Unregister, Embedding, Automation.
const char* const kEndingSwitches[] = {"regserver",  "register",  "unregserver",
                                       "unregister", "embedding", "automation"};

bool IsEndingSwitch(const std::string& argument) {
  if (argument.empty() || (argument[0] != '-' && argument[0] != '/'))
    return false;
  const std::string name = LowerAscii(argument.substr(1));
  return std::find_if(std::begin(kEndingSwitches), std::end(kEndingSwitches),
                      [&](const char* known) { return name == known; }) !=
         std::end(kEndingSwitches);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    if (argument == "--automation") {
      result.webDriverAutomation = true;
    } else if (IsEndingSwitch(argument)) {
      result.endAtOnce = true;
    }
  }
  return result;
}

}  // namespace ostrel
