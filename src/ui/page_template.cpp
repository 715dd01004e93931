/*
 * Fills a page template by copying it left to right and swapping in escaped values.
 */
#include "ui/page_template.h"

#include "platform/text/markup_escape.h"

namespace ostrel {

std::string ReplacePlaceholders(const std::string& templateText,
                                const std::vector<Placeholder>& placeholders) {
  std::string text;
  text.reserve(templateText.size());
  const std::string_view rest(templateText);
  for (std::size_t at = 0; at < rest.size();) {
    const Placeholder* found = nullptr;
    if (rest[at] == '$') {
      // The first name that fits wins, so a name that begins another must be listed after it. A
      // "$" that starts none is copied as it is.
      for (const Placeholder& placeholder : placeholders) {
        if (rest.substr(at).starts_with(placeholder.first)) {
          found = &placeholder;
          break;
        }
      }
    }
    if (found) {
      text += MarkupEscaped(found->second, true);
      at += found->first.size();
    } else {
      text += rest[at++];
    }
  }
  return text;
}

}  // namespace ostrel
