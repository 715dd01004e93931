#pragma once

#include <string>

namespace ostrel {

// A path becomes a file URI; an address (anything with a scheme) stays as it is.
std::string UriFor(const std::string& pathOrAddress);

}  // namespace ostrel
