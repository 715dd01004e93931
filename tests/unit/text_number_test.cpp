/*
 * Pins down how an int is read from the start of a text: white space, one optional sign, then
 * digits up to the first other character.
 */
#include "platform/text/text_number.h"

#include <gtest/gtest.h>

#include <climits>

namespace ostrel::test {
namespace {

TEST(ParseLeadingInt, ReadsTheLeadingNumberAndClampsAtTheEndsOfInt) {
  // Clamping begins one past each end, as with 2147483648; a sign without a digit right after it
  // gives 0.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"42", 42},
      {" \t\n\v\f\r7", 7},
      {"+3", 3},
      {"-5", -5},
      {"25x", 25},
      {"12 34", 12},
      {"007", 7},
      {"", 0},
      {"abc", 0},
      {"+", 0},
      {"- 4", 0},
      {"+-4", 0},
      {"x12", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseLeadingInt(text), value) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace ostrel::test
