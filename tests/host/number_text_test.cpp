// Numbers written as fixed-point text (number_text.h): every digit, however large the number, the
// same as C's printf gives in the C locale; NaN and infinities by name.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/program/number_text.h"

namespace {

// What printf's %.*f gives (this test runs in the C locale).
std::string PrintfFixed(double value, int decimals) {
  std::vector<char> text(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)) + 1);
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

TEST(NumberText, FixedTextHasEveryDigit) {
  EXPECT_EQ(FixedText(1e100, 3),
            "10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469985856815104"
            ".000");
  EXPECT_EQ(FixedText(-DBL_MAX, 12).size(), 1 + 309 + 1 + 12u);
  EXPECT_EQ(FixedText(0.125, 2), "0.12");  // the double nearest, to even as printf does
  EXPECT_EQ(FixedText(2.5, 0), "2");
  EXPECT_EQ(FixedText(-0.0, 1), "-0.0");
  EXPECT_EQ(FixedText(std::numeric_limits<double>::quiet_NaN(), 3), "nan");
  EXPECT_EQ(FixedText(std::numeric_limits<double>::infinity(), 3), "inf");
  EXPECT_EQ(FixedText(-std::numeric_limits<double>::infinity(), 12), "-inf");
  for (const double value : {1e100, -1e100, DBL_MAX, -DBL_MAX, 1e22, 1e23, 123456789.123456789, 0.1, -0.5, DBL_MIN,
                             std::numeric_limits<double>::denorm_min(), 43.077119134130, 0.0}) {
    for (const int decimals : {0, 1, 3, 6, 9, 12, 20, 400}) {
      SCOPED_TRACE(std::to_string(decimals) + " decimals of " + PrintfFixed(value, 17));
      EXPECT_EQ(FixedText(value, decimals), PrintfFixed(value, decimals));
    }
  }
}

}  // namespace
