#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "loop/page.h"

namespace ostrel {

// What the page's document holds once it is parsed: for each id asked about, whether exactly
// one element has it.
struct PageFacts {
  std::map<std::string, bool> uniqueIds;
};

using PageMessage = std::variant<ClickedElement, PageFacts>;

// The script function that reports to the program, installed at every document start: every
// click (in the capture phase, so that no page handler can stop it) with the innermost element
// under the pointer, and once the document is parsed, the facts about `learnedIds`.
std::string PageListenerScript(const std::vector<std::string>& learnedIds);

// Decodes a text the listener posted; none for anything else.
std::optional<PageMessage> DecodePageMessage(const std::string& text);

}  // namespace ostrel
