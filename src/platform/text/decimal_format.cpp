#include "platform/text/decimal_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ostrel {

namespace {

// The digits of |value| with 17 significant digits and the power of ten of the first one:
// value = 0.d1d2...d17 * 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

DecimalDigits SeventeenDigits(double magnitude) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16e", magnitude);  // d.dddddddddddddddde±XX
  DecimalDigits out;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9')
      out.digits += *p;
  }
  const char* e = std::strchr(text, 'e');
  out.exponent = (e ? std::atoi(e + 1) : 0) + 1;
  return out;
}

// Adds one to the decimal number held in `digits`; returns false when it overflowed into a
// new leading digit, which the caller then puts in front.
bool Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return true;
    }
    *it = '0';
  }
  return false;
}

}  // namespace

std::string FormatFixed(double value, int places) {
  if (places < 0)
    places = 0;
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";

  const bool negative = value < 0;
  // The printed digits without the point, the last one standing for 10^-places; zeros in
  // front are added at the end.
  std::string kept;
  if (value != 0.0) {
    const DecimalDigits d = SeventeenDigits(std::fabs(value));
    // Position in d.digits of the first digit that is dropped.
    const int cut = d.exponent + places;
    if (cut >= static_cast<int>(d.digits.size())) {
      kept = d.digits + std::string(cut - d.digits.size(), '0');
    } else if (cut >= 0) {
      kept = d.digits.substr(0, cut);
      if (d.digits[cut] >= '5' && !Increment(kept))
        kept.insert(kept.begin(), '1');
    }  // else every digit lies below half of the last printed place
  }
  if (static_cast<int>(kept.size()) < places + 1) {
    kept.insert(kept.begin(), places + 1 - kept.size(), '0');
  }

  std::string out;
  if (negative)
    out.push_back('-');
  out.append(kept, 0, kept.size() - places);
  if (places > 0) {
    out.push_back('.');
    out.append(kept, kept.size() - places, std::string::npos);
  }
  return out;
}

}  // namespace ostrel
