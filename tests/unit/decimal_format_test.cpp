#include "platform/text/decimal_format.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(FormatFixed, RoundsHalfUpOnTheSeventeenDigitForm) {
  struct Row {
    double value;
    int places;
    const char* expected;
  };
  const Row rows[] = {
      {1.125, 2, "1.13"},  // printf gives 1.12 (round half to even on the binary value)
      {2.675, 2, "2.67"},  // 17 digits: 2.6749999999999998, below the half
      {0.125, 2, "0.13"},  // an exact half goes up
      {1.005, 2, "1.00"},  // 17 digits: 1.0049999999999999
      {0.0, 2, "0.00"},
      {3.5, 2, "3.50"},
      {8.75, 2, "8.75"},
      {295.458984375, 2, "295.46"},
      {0.005, 2, "0.01"},
      {0.004, 2, "0.00"},
      {0.0001, 2, "0.00"},
      {9.995, 2, "9.99"},       // 9.9949999999999992
      {999.995, 2, "1000.00"},  // 999.99500000000000 carries into a new digit
      {0.5, 0, "1"},
      {1024.0, 0, "1024"},
      {123456789.125, 2, "123456789.13"},
      {1e20, 2, "100000000000000000000.00"},
      {-1.125, 2, "-1.13"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatFixed(row.value, row.places), row.expected)
        << "value " << row.value << " places " << row.places;
  }
}

}  // namespace
}  // namespace ostrel
