/*
 * Runs one table of texts through both line-break replacers, so each row shows where the two agree
 * and where they part.
 */
#include "platform/text/one_line.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(OneLine, CrLfPairsAndOptionallyLoneLfsBecomeOneSpace) {
  struct Case {
    const char* text;
    const char* crLf;       // CrLfToSpace
    const char* crLfAndLf;  // CrLfAndLfToSpace
  };
  // Each pair is replaced by itself, so two CRLFs give two spaces. In "\r\r\n" the first CR
  // belongs to no pair and stays.
  const Case cases[] = {
      {"", "", ""},
      {"один", "один", "один"},
      {"a\r\nb", "a b", "a b"},
      {"a\r\n\r\nb", "a  b", "a  b"},
      {"a\nb", "a\nb", "a b"},
      {"a\rb", "a\rb", "a\rb"},
      {"a\n\rb", "a\n\rb", "a \rb"},
      {"a\r\r\nb", "a\r b", "a\r b"},
      {"a\r\n\nb", "a \nb", "a  b"},
      {"\r\nна диске\r", " на диске\r", " на диске\r"},
      {"\n", "\n", " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrLfToSpace(c.text), c.crLf) << testing::PrintToString(c.text);
    EXPECT_EQ(CrLfAndLfToSpace(c.text), c.crLfAndLf) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace ostrel::test
