#pragma once

#include <string>

#include "auth/upload_target.h"

namespace ostrel {

// The authorization reply is scanned for fixed markers by plain, case-sensitive text search;
// it is not parsed as XML, and nothing found is decoded or trimmed.

// The text between the first `opening` and the next `closing` after it; empty when either
// is missing.
std::string ExtractElementText(const std::string& body, const std::string& opening,
                               const std::string& closing);

// The value of name="..." after the first `element` marker. The search runs on to the end of
// the body (past the element's own tag) and also matches a longer name ending in `name`.
std::string ExtractAttribute(const std::string& body, const std::string& element,
                             const std::string& name);

// The upload target a reply names; the HTTP login and password are Base64-encoded in
// `codePage` for the Authorization value.
UploadTarget ReadUploadTarget(const std::string& body, const std::string& codePage);

// The text of the ERROR element without the rest of its opening tag.
std::string ReadErrorText(const std::string& body);

}  // namespace ostrel
