#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Every byte percent-encoded except the unreserved characters of RFC 3986 (A-Z a-z 0-9 - . _ ~).
std::string PercentEncode(std::string_view bytes);

// server + "ru/62/?RTU=" + login + "&RTP=" + password, the login and the password turned into
// the service's code page and percent-encoded, so that "&", "#", "%" or a space in them cannot
// change the request. The server's path is turned into the code page too, and what of it is
// not printable ASCII percent-encoded.
std::string AuthorizationUrl(const std::string& server, const std::string& login,
                             const std::string& password, const std::string& codePage);

}  // namespace ostrel
