#include "queue/queue_text.h"

namespace ostrel {

std::string LowerAsciiLetters(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace ostrel
