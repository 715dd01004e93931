#pragma once

#include <string>

namespace ostrel {

// `text` made safe inside markup and its double-quoted attributes: "&", "<", ">" and '"' as
// entities; the apostrophe too (as "&#39;") when `apostrophe` says so, for HTML that may quote
// with it. Every other byte stays as it is.
std::string MarkupEscaped(const std::string& text, bool apostrophe);

}  // namespace ostrel
