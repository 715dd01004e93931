#pragma once

#include <string>

namespace ostrel {

// `text` with every byte that is not part of valid UTF-8 shown as U+FFFD; zero bytes stay.
std::string ValidUtf8(const std::string& text);

}  // namespace ostrel
