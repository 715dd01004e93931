#include "auth/auth_url.h"

#include "platform/text/code_page.h"

namespace ostrel {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string QueryValue(const std::string& text, const std::string& codePage) {
  return PercentEncode(ToCodePage(text, codePage).value_or(text));
}

}  // namespace

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (Unreserved(c)) {
      out += byte;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string AuthorizationUrl(const std::string& server, const std::string& login,
                             const std::string& password, const std::string& codePage) {
  return server + "ru/62/?RTU=" + QueryValue(login, codePage) +
         "&RTP=" + QueryValue(password, codePage);
}

}  // namespace ostrel
