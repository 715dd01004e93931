#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

struct SwitchCase {
  std::vector<std::string> arguments;
  bool endAtOnce;
  bool webDriverAutomation;
};

TEST(CommandLineTest, SwitchTable) {
  const SwitchCase cases[] = {
      {{}, false, false},
      {{"-Regserver"}, true, false},
      {{"/REGSERVER"}, true, false},
      {{"-regserver"}, true, false},
      {{"/Register"}, true, false},
      {{"-unregserver"}, true, false},
      {{"/UnRegister"}, true, false},
      {{"-Embedding"}, true, false},
      {{"/automation"}, true, false},
      {{"-AUTOMATION"}, true, false},
      {{"photo.jpg", "/Embedding"}, true, false},
      // Not switches: no prefix, a longer or shorter name, an empty name.
      {{"Regserver"}, false, false},
      {{"-Regserver2"}, false, false},
      {{"/Reg"}, false, false},
      {{"-"}, false, false},
      {{"/"}, false, false},
      {{""}, false, false},
      // The framework's printing and document switches and file names are ignored.
      {{"/p", "/pt", "/dde", "-nologo"}, false, false},
      {{"/home/user/photo.jpg"}, false, false},
      // Two dashes is the test automation, not the embedding switch.
      {{"--automation"}, false, true},
      {{"--automation", "/Automation"}, true, true},
      {{"--Automation"}, false, false},
  };
  for (const SwitchCase& row : cases) {
    std::string shown;
    for (const auto& a : row.arguments)
      shown += "[" + a + "]";
    const CommandLine line = ParseCommandLine(row.arguments);
    EXPECT_EQ(line.endAtOnce, row.endAtOnce) << shown;
    EXPECT_EQ(line.webDriverAutomation, row.webDriverAutomation) << shown;
  }
}

}  // namespace
}  // namespace ostrel
