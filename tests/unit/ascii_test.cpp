#include "platform/text/ascii.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(Ascii, LowersOnlyTheLettersAToZ) {
  struct Row {
    const char* text;
    const char* lower;
  } rows[] = {
      {"IMG_0001.JPG", "img_0001.jpg"},
      {"Фото/ДЕНЬ.JPG", "Фото/ДЕНЬ.jpg"},  // Cyrillic stays, in any locale
      {"\xC4\xB0Z", "\xC4\xB0z"},          // so does a non-ASCII capital I
      {"@[`{", "@[`{"},                    // the neighbours of A, Z, a and z
  };
  for (const Row& row : rows)
    EXPECT_EQ(LowerAscii(row.text), row.lower) << row.text;
}

TEST(Ascii, PrefixesMatchWhateverTheirCase) {
  struct Row {
    const char* text;
    const char* prefix;
    bool starts;
  } rows[] = {
      {"Content-Type: text/xml", "content-type:", true},
      {"TEXT/XML", "text/", true},
      {"text", "text/", false},
      {"HTTPS://host", "http://", false},
      {"Ёtext/", "ёtext/", false},  // only A to Z fold
      {"", "", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(StartsWithNoCase(row.text, row.prefix), row.starts) << row.text;
}

}  // namespace
}  // namespace ostrel
