/*
 * Escapes a text in one pass over its bytes, so the ampersand of an entity just written is not
 * escaped again.
 */
#include "platform/text/markup_escape.h"

namespace ostrel {

std::string MarkupEscaped(const std::string& text, bool apostrophe) {
  std::string out;
  // The input size is only a lower bound: "a<b" grows from 3 bytes to 6.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += apostrophe ? "&#39;" : "'";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace ostrel
