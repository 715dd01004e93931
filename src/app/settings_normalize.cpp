#include "app/settings_normalize.h"

#include <algorithm>
#include <cctype>

namespace ostrel {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& lowerPrefix) {
  if (text.size() < lowerPrefix.size())
    return false;
  return std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(), [](char p, char c) {
    return p == std::tolower(static_cast<unsigned char>(c));
  });
}

}  // namespace

std::string NormalizeAuthServer(std::string address) {
  std::replace(address.begin(), address.end(), '\\', '/');
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) {
    address.insert(0, "http://");
  }
  if (address.back() != '/')
    address += '/';
  return address;
}

int NormalizeLastLogRecords(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = std::min(value * 10 + (text[at] - '0'), 1'000'000LL);
  }
  if (negative)
    value = -value;
  if (value < 1)
    return 10;
  return value > 1000 ? 1000 : static_cast<int>(value);
}

}  // namespace ostrel
