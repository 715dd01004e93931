#pragma once

#include <string>

namespace ostrel {

// Fixed-point text of `value` with `places` digits after the point (a point as the decimal
// mark), rounded half up on the number's 17-significant-digit decimal form: 1.125 gives
// "1.13" and 2.675 gives "2.68", where printf("%.2f") gives "1.12" and "2.67". Every
// "%.2f"-style number the program shows goes through here.
std::string FormatFixed(double value, int places);

}  // namespace ostrel
