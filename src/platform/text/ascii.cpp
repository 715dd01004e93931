/*
 * Compares and lowers ASCII text byte by byte without consulting the locale, so multibyte UTF-8
 * passes through untouched.
 */
#include "platform/text/ascii.h"

namespace ostrel {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = LowerAscii(c);
  return lower;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Keeps the loop inside `text`; an empty prefix matches everything.
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
      return false;
  }
  return true;
}

}  // namespace ostrel
