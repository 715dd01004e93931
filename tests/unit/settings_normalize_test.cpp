/*
 * Checks the two pure functions that clean settings typed by the user before they are stored. Both
 * accept any text and return a usable form, not an error.
 */
#include "app/settings_normalize.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(SettingsNormalize, AuthServerAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"auth.example.ru/login", "http://auth.example.ru/login/"},
      {"HtTp://Auth.Example.ru/", "HtTp://Auth.Example.ru/"},
      {"http://auth.example.ru", "http://auth.example.ru/"},
      {"auth.example.ru\\a\\b\\", "http://auth.example.ru/a/b/"},
      {"http:\\\\auth\\x", "http://auth/x/"},
      {"https://secure.example.ru/", "https://secure.example.ru/"},
      {"HTTPS://Secure.example.ru/a", "HTTPS://Secure.example.ru/a/"},
      {"ftp://auth.example.ru/", "http://ftp://auth.example.ru/"},
      {"httpx://a/", "http://httpx://a/"},
      {"", "http://"},
  };
  // In "http:\\auth\x" the backslashes are turned before the scheme is looked for, so no second
  // prefix is added. A scheme other than http or https is taken for part of the host.
  for (const auto& [input, stored] : cases) {
    EXPECT_EQ(NormalizeAuthServer(input), stored) << '"' << input << '"';
  }
}

TEST(SettingsNormalize, JournalTailLength) {
  const std::pair<const char*, int> cases[] = {
      {"0", 10},
      {"-5", 10},
      {"abc", 10},
      {"", 10},
      {"1001", 1000},
      {"25x", 25},
      {" 7", 7},
      {"1", 1},
      {"1000", 1000},
      {"+3", 3},
      {"\t\n12", 12},
      {"- 4", 10},
      {"99999999999999999999", 1000},
  };
  // Leading blanks and trailing text are skipped, so "25x" gives 25. Results below 1 or without
  // digits become 10, and larger ones stop at 1000.
  for (const auto& [input, stored] : cases) {
    EXPECT_EQ(NormalizeLastLogRecords(input), stored) << '"' << input << '"';
  }
}

}  // namespace
}  // namespace ostrel::test
