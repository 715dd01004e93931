/*
 * Replaces line breaks with spaces. Two of the conversions share one scan and differ only in a
 * flag, while the third overwrites a copy in place and so keeps its length.
 */
#include "platform/text/one_line.h"

namespace ostrel {

namespace {

std::string LineBreaksToSpace(const std::string& text, bool loneLfToo) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      // Steps over the LF as well, so "a\r\nb" gives "a b" with one space; a CR without an LF
      // behind it takes the other branch.
      ++i;
    } else {
      out += loneLfToo && text[i] == '\n' ? ' ' : text[i];
    }
  }
  return out;
}

}  // namespace

std::string CrLfToSpace(const std::string& text) {
  return LineBreaksToSpace(text, false);
}

std::string CrLfAndLfToSpace(const std::string& text) {
  return LineBreaksToSpace(text, true);
}

std::string EachLineBreakToSpace(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\r' || c == '\n')
      c = ' ';
  }
  return out;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace ostrel
