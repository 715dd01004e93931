/*
 * Checks the reader that turns JSON text from the page's script into ScriptValue trees. Strings
 * come out as UTF-8, nested values are reached through Member and items, and text that is not
 * exactly one complete value gives an empty result.
 */
#include "ui/script_value.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(ScriptValue, ReadsStringsAsJsonStringifyWritesThem) {
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\r\n\t\b\f")", "\r\n\t\b\f"},
      {R"("\u0041\u00e9\u0444\u20ac")", "A\xC3\xA9\xD1\x84\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a pair is one character
      {R"("\ud83d!")", "\xEF\xBF\xBD!"},          // a lone half is U+FFFD
      {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\xD1\x84 raw\"", "\xD1\x84 raw"},
  };
  for (const auto& c : cases) {
    const auto value = ParseScriptValue(c.json);
    ASSERT_TRUE(value) << c.json;
    EXPECT_EQ(value->String(), c.text) << c.json;
  }
}

TEST(ScriptValue, ReadsTheOtherKindsAndNesting) {
  const auto value = ParseScriptValue(
      R"( {"n": -12.5e1, "t": true, "f": false, "z": null, "a": [1, "x", []], "o": {}} )");
  ASSERT_TRUE(value);
  // The exponent applies after the fraction: -12.5 times 10 is -125.
  EXPECT_DOUBLE_EQ(value->Member("n")->number, -125);
  EXPECT_TRUE(value->Member("t")->boolean);
  EXPECT_EQ(value->Member("f")->kind, ScriptValue::Kind::Boolean);
  EXPECT_FALSE(value->Member("f")->boolean);
  EXPECT_EQ(value->Member("z")->kind, ScriptValue::Kind::Null);
  ASSERT_EQ(value->Member("a")->items.size(), 3u);
  EXPECT_EQ(value->Member("a")->items[1].String(), "x");
  EXPECT_EQ(value->Member("o")->kind, ScriptValue::Kind::Object);
  EXPECT_EQ(value->Member("missing"), nullptr);
  EXPECT_EQ(value->Member("a")->Member("x"), nullptr);  // no object
}

TEST(ScriptValue, RefusesAnythingElse) {
  // Two hundred arrays opened and none closed must end in a plain refusal.
  const std::string deep(200, '[');
  // "1 2" is here because text left over after a complete value is refused as well.
  for (const std::string& json :
       {std::string(), std::string("undefined"), std::string("'x'"), std::string("\"open"),
        std::string("[1,]"), std::string("{\"a\" 1}"), std::string("1 2"), std::string("nul"),
        std::string("\"\\u12\""), std::string("{\"a\":1"), std::string("\"\\"), deep}) {
    EXPECT_FALSE(ParseScriptValue(json)) << json;
  }
}

}  // namespace
}  // namespace ostrel
