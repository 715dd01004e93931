/*
 * Builds the GET address that carries the login and password as query values. AuthorizationUrl
 * joins the server text, a fixed query and two values from QueryValue, which converts to the code
 * page before it encodes. No slash is added after the server, so the text passed in has to end
 * with one.
 */
#include "auth/auth_url.h"

#include "platform/text/code_page.h"

namespace ostrel {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string QueryValue(const std::string& text, const std::string& codePage) {
  // When the conversion gives nothing, the text's own bytes are encoded instead.
  return PercentEncode(ToCodePage(text, codePage).value_or(text));
}

void AppendPercentEncoded(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The server's path goes in the service's code page like the rest of the request, its bytes
// beyond printable ASCII percent-encoded; the scheme, the host and what is ASCII stay as typed.
std::string ServerInCodePage(const std::string& server, const std::string& codePage) {
  const std::size_t scheme = server.find("://");
  const std::size_t path = server.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (path == std::string::npos)
    return server;
  const std::string typed = server.substr(path);
  std::string out = server.substr(0, path);
  for (char byte : ToCodePage(typed, codePage).value_or(typed)) {
    const auto c = static_cast<unsigned char>(byte);
    // A typed "%" is printable and stays, so "%20" in the path is not encoded twice.
    if (c <= ' ' || c >= 0x7F)
      AppendPercentEncoded(out, c);
    else
      out += byte;
  }
  return out;
}

}  // namespace

std::string PercentEncode(std::string_view bytes) {
  std::string out;
  // No byte grows beyond three characters, so appending never reallocates.
  out.reserve(bytes.size() * 3);
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (Unreserved(c))
      out += byte;
    else
      AppendPercentEncoded(out, c);
  }
  return out;
}

std::string AuthorizationUrl(const std::string& server, const std::string& login,
                             const std::string& password, const std::string& codePage) {
  return ServerInCodePage(server, codePage) + "ru/62/?RTU=" + QueryValue(login, codePage) +
         "&RTP=" + QueryValue(password, codePage);
}

}  // namespace ostrel
