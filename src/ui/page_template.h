#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

// A placeholder of the page template ("$auth_login$") and its value.
using Placeholder = std::pair<std::string_view, std::string>;

// The template with each placeholder replaced by its value escaped for HTML, so a quote or
// "<" in a login or address cannot break the page or run script in it. One pass over the
// template: a value once inserted is never scanned again, so a login that reads
// "$auth_pass$" stays that text.
std::string ReplacePlaceholders(const std::string& templateText,
                                const std::vector<Placeholder>& placeholders);

}  // namespace ostrel
