// Scene times: parsing the configured start, and the document's time text with its day carry.
#include "tools/simulator/civil_time.h"

#include <gtest/gtest.h>

namespace simulator_test {
namespace {

using simulator::CivilTime;

// ParseCivilTime returns an optional, and the time of day comes back as a whole count of
// microseconds.
TEST(CivilTime, ParsesTimesWithUpToSixDecimalsAndAnOptionalZone) {
  const auto t = simulator::ParseCivilTime("2024-06-15T10:24:50.125");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->year, 2024);
  EXPECT_EQ(t->month, 6);
  EXPECT_EQ(t->day, 15);
  // 10:24:50.125 is 37490 s and 125000 microseconds, so 37490125000 in all. The LL suffix keeps
  // the product in 64 bits, since it is beyond a 32-bit int.
  EXPECT_EQ(t->microsOfDay, ((10 * 60 + 24) * 60 + 50) * 1000000LL + 125000);
  EXPECT_EQ(simulator::ParseCivilTime("2024-06-15T10:24:50Z")->microsOfDay, 37490000000LL);
  EXPECT_EQ(simulator::ParseCivilTime("2024-02-29T00:00:00.000001")->microsOfDay, 1);
}

TEST(CivilTime, RejectsTextThatIsNoTime) {
  // Among these are a day that only leap years have, hour 24, a decimal point with no digits, a
  // seventh decimal, and text after the zone letter.
  for (const char* text :
       {"", "2024-06-15", "2024-06-15 10:24:50", "2024-13-01T00:00:00", "2023-02-29T00:00:00", "2024-06-15T24:00:00",
        "2024-06-15T10:24:50.", "2024-06-15T10:24:50.1234567", "2024-06-15T10:24:50Zx", "2024-06-15T1a:24:50"})
    EXPECT_FALSE(simulator::ParseCivilTime(text).has_value()) << text;
}

TEST(CivilTime, FormatsWithTheDecimalsAskedForAndCarriesTheDay) {
  // The start lies 0.1 s before midnight on the last day of the year, so an offset of 0.1 s has to
  // carry day, month and year together.
  const CivilTime start = *simulator::ParseCivilTime("2023-12-31T23:59:59.900000");
  const struct {
    double seconds;
    int decimals;
    const char* text;
  } cases[] = {
      {0.0, 7, "2023-12-31T23:59:59.9000000Z"},       {0.0, 6, "2023-12-31T23:59:59.900000Z"},
      {0.0123456, 7, "2023-12-31T23:59:59.9123456Z"}, {0.0994, 3, "2023-12-31T23:59:59.999Z"},
      {0.1, 6, "2024-01-01T00:00:00.000000Z"},        {0.1004, 3, "2024-01-01T00:00:00.000Z"},
      {-86400.0, 6, "2023-12-30T23:59:59.900000Z"},   {3600.0 * 24 * 60, 1, "2024-02-29T23:59:59.9Z"},
  };
  // 0.0994 s leads to 59.9994, which gives .999 without a carry. 60 days lead through 31 days of
  // January to 29 February.
  for (const auto& c : cases) EXPECT_EQ(simulator::FormatDimapTime(start, c.seconds, c.decimals), c.text) << c.seconds;
  EXPECT_EQ(simulator::FormatDate(start), "2023-12-31");
}

TEST(CivilTime, DaysFromCivilCountsFromTheEpoch) {
  EXPECT_EQ(simulator::DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(simulator::DaysFromCivil(2000, 1, 1), 10957);
  EXPECT_EQ(simulator::DaysFromCivil(1969, 12, 31), -1);
  // Two days, because 29 February 2024 lies between them.
  EXPECT_EQ(simulator::DaysFromCivil(2024, 3, 1) - simulator::DaysFromCivil(2024, 2, 28), 2);
}

}  // namespace
}  // namespace simulator_test
