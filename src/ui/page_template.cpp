#include "ui/page_template.h"

namespace ostrel {

namespace {

std::string HtmlEscaped(const std::string& text) {
  std::string out;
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
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string ReplacePlaceholders(const std::string& templateText,
                                const std::vector<Placeholder>& placeholders) {
  std::string text;
  text.reserve(templateText.size());
  const std::string_view rest(templateText);
  for (std::size_t at = 0; at < rest.size();) {
    const Placeholder* found = nullptr;
    if (rest[at] == '$') {
      for (const Placeholder& placeholder : placeholders) {
        if (rest.substr(at).starts_with(placeholder.first)) {
          found = &placeholder;
          break;
        }
      }
    }
    if (found) {
      text += HtmlEscaped(found->second);
      at += found->first.size();
    } else {
      text += rest[at++];
    }
  }
  return text;
}

}  // namespace ostrel
