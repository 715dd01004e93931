/*
 * Turns the argument list into a CommandLine record and supplies the texts for help, version and
 * an unknown option. ParseCommandLine tries each argument against the exact long options, then the
 * ending switches, then the unknown-option rule. It only records what it finds; nothing here
 * prints or exits, so acting on the flags and ranking them is left to the caller.
 */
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
  // Only one leading character is dropped, so "/Embedding" gives "embedding" and matches, while
  // "--embedding" gives "-embedding", fails here and goes on to the long-option test.
  const std::string name = LowerAscii(argument.substr(1));
  return std::find_if(std::begin(kEndingSwitches), std::end(kEndingSwitches),
                      [&](const char* known) { return name == known; }) !=
         std::end(kEndingSwitches);
}

// "--name": "/Embedding" and "-Embedding" are switches, "--" alone ends nothing and is
// ignored like any other argument.
bool IsLongOption(const std::string& argument) {
  return argument.size() > 2 && argument.compare(0, 2, "--") == 0;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    if (argument == "--automation") {
      result.webDriverAutomation = true;
    } else if (argument == "--help") {
      result.showHelp = true;
    } else if (argument == "--version") {
      result.showVersion = true;
    } else if (IsEndingSwitch(argument)) {
      result.endAtOnce = true;
    } else if (IsLongOption(argument) && result.unknownOption.empty()) {
      // The test for an empty member keeps the first unknown option: "--foo --bar" leaves "--foo"
      // here.
      result.unknownOption = argument;
    }
  }
  return result;
}

std::string HelpText() {
  return "Использование: ostrel [ПАРАМЕТР]\n"
         "Программа загрузки изображений в фотосервис.\n"
         "\n"
         "  --help        показать эту справку и выйти\n"
         "  --version     показать версию и выйти\n"
         "  --automation  разрешить управление окном через WebKitWebDriver (для тестов)\n";
}

std::string VersionText() {
  return std::string("Ostrel ") + OSTREL_VERSION + "\n";
}

std::string UnknownOptionText(const std::string& option) {
  return "ostrel: неизвестный параметр «" + option + "»\nСписок параметров: ostrel --help\n";
}

}  // namespace ostrel
