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

struct LongOptionCase {
  std::vector<std::string> arguments;
  bool showHelp;
  bool showVersion;
  std::string unknownOption;
};

TEST(CommandLineTest, LongOptionTable) {
  const LongOptionCase cases[] = {
      {{"--help"}, true, false, ""},
      {{"--version"}, false, true, ""},
      {{"photo.jpg", "--version", "--help"}, true, true, ""},
      // Spelled exactly: another letter case is no option of ours.
      {{"--HELP"}, false, false, "--HELP"},
      {{"--verbose", "--also-unknown"}, false, false, "--verbose"},
      {{"--help", "--verbose"}, true, false, "--verbose"},
      // The Windows-style forms stay switches, known or not, and "--" alone is ignored.
      {{"-help", "/version", "-nologo", "--"}, false, false, ""},
      {{"--automation"}, false, false, ""},
  };
  for (const LongOptionCase& row : cases) {
    std::string shown;
    for (const auto& a : row.arguments)
      shown += "[" + a + "]";
    const CommandLine line = ParseCommandLine(row.arguments);
    EXPECT_EQ(line.showHelp, row.showHelp) << shown;
    EXPECT_EQ(line.showVersion, row.showVersion) << shown;
    EXPECT_EQ(line.unknownOption, row.unknownOption) << shown;
  }
}

TEST(CommandLineTest, TextsNameTheOptionsAndTheVersion) {
  for (const char* option : {"--help", "--version", "--automation"})
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
  EXPECT_EQ(VersionText(), std::string("Ostrel ") + OSTREL_VERSION + "\n");
  EXPECT_NE(UnknownOptionText("--verbose").find("«--verbose»"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
