/*
 * Checks conversion between UTF-8 and a named code page in both directions, including text that
 * has no equivalent and names that are not known.
 */
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(CodePage, Windows1251RoundTrip) {
  const std::string text = "Привет, Ёж! №5 ё";
  // The literal is split before "5" because a hex escape takes in as many hex digits as follow:
  // \xB95 would be one escape.
  const std::string bytes =
      "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6! \xB9"
      "5 \xB8";
  EXPECT_EQ(ToCodePage(text, "windows-1251"), bytes);
  EXPECT_EQ(FromCodePage(bytes, "windows-1251"), text);
  EXPECT_EQ(ToCodePage(text, "1251"), bytes);
}

TEST(CodePage, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
  struct Case {
    const char* name;
    std::string utf8, bytes;
  };
  // One question mark stands for a whole character, so the four bytes of the emoji give one, as
  // does a sequence cut after its first byte.
  const Case cases[] = {
      {"CJK", "日本 ok", "?? ok"},
      {"euro sign exists", "€", "\x88"},
      {"outside the BMP", "a\xF0\x9F\x98\x80z", "a?z"},
      {"invalid UTF-8 byte", "a\xFFz", "a?z"},
      {"cut sequence at the end", "a\xD0", "a?"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToCodePage(c.utf8, "windows-1251"), c.bytes) << c.name;
  // 0x98 is the one byte windows-1251 leaves undefined.
  EXPECT_EQ(FromCodePage("a\x98z", "windows-1251"), "a?z");
}

TEST(CodePage, AnUnknownCodePageGivesNothing) {
  EXPECT_EQ(ToCodePage("abc", "no-such-code-page"), std::nullopt);
  EXPECT_EQ(FromCodePage("abc", "no-such-code-page"), std::nullopt);
}

}  // namespace
}  // namespace ostrel::test
