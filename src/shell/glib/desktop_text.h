#pragma once

#include <string>

namespace ostrel {

// `text` with every invalid UTF-8 sequence replaced, as the toolkit wants its titles and texts.
std::string ValidUtf8(const std::string& text);

// A path becomes a file URI; an address (anything with a scheme) stays as it is.
std::string UriFor(const std::string& pathOrAddress);

}  // namespace ostrel
