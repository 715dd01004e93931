/*
 * Reads a decimal int by collecting the digits in a wider type and clamping as it goes.
 */
#include "platform/text/text_number.h"

#include <cctype>
#include <climits>

namespace ostrel {

int ParseLeadingInt(const std::string& text) {
  std::size_t at = 0;
  // The cast matters because isspace is undefined for the negative values a plain char may hold.
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  // The magnitude stops growing one past INT_MAX, which is as far as INT_MIN reaches.
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    // With the clamp after each digit this is at most 21474836489, which long long holds easily.
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > kLimit)
      magnitude = kLimit;
  }
  // A clamped 2147483648 becomes exactly INT_MIN here, while without the minus sign it is cut to
  // INT_MAX.
  if (negative)
    return static_cast<int>(-magnitude);
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

}  // namespace ostrel
