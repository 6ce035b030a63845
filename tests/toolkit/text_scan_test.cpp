// Reading numbers from host text: sscanf fields and stops, atoi's saturation, and the same
// results under a comma-decimal global locale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/toolkit/host_extras.h"
#include "tests/support/global_locale.h"

namespace {

// The return value of the scan together with its targets, so that a test can check both how far
// the reading went and what it stored.
struct TimeFields {
  int32_t filled;
  int32_t year, month, day, hour, minute;
  double seconds;
};

// Reads a DIMAP time the way the loader does.
TimeFields ReadTime(const ZkChar* text) {
  // The fields start at -1, so one the scan did not reach can be told from one read as 0.
  TimeFields t{0, -1, -1, -1, -1, -1, -1.0};
  // The format ends with the seconds, so what follows them, such as the "Z", is left unread and
  // does not lower the count.
  t.filled = zktxt_Text_sscanf(text, u"%d-%d-%dT%d:%d:%lf", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.seconds);
  return t;
}

// Shared by the test under the default locale and the one under a comma-decimal locale, so both
// check the same values.
void ExpectTimeReading() {
  const TimeFields t = ReadTime(u"2021-03-04T10:20:30.125Z");
  EXPECT_EQ(t.filled, 6);
  EXPECT_EQ(t.year, 2021);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 4);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 20);
  EXPECT_EQ(t.seconds, 30.125);
  // A comma is not a decimal separator, whatever the locale: the seconds stop before it.
  EXPECT_EQ(ReadTime(u"2021-03-04T10:20:30,5").seconds, 30.0);
  // Here "%f" stores a double, unlike C's scanf, where it stores a float; a float target would be
  // overrun.
  double value = 0;
  EXPECT_EQ(zktxt_Text_sscanf(u"-1.5e-3", u"%f", &value), 1);
  EXPECT_EQ(value, -1.5e-3);
  EXPECT_EQ(zktxt_Text_atoi(u"  -1234,5"), -1234);
}

TEST(TextScan, ReadsTimesFieldByFieldAndStopsAtTheFirstMismatch) {
  ExpectTimeReading();
  struct Case {
    const ZkChar* text;
    int32_t filled;
  };
  // The count tells where reading stopped. In "2021-03-04 10:20:30" the blank does not match the
  // "T", leaving 3; in "2021-3000000000-1" the month exceeds int32_t, leaving 1; "1e999" exceeds a
  // double, leaving 5. Text that ends before the first number gives -1, while a mismatch there, as
  // in "x2021", gives 0.
  const Case cases[] = {
      {u"2021-03-04T10:20:30", 6},
      {u"2021-03-04T10:20", 5},
      {u"2021-03-04 10:20:30", 3},
      {u"2021-03-04Tx", 3},
      {u"2021/03/04", 1},
      {u"x2021", 0},
      {u"", -1},
      {u"   ", -1},
      {u"2021-", 1},
      {u"2021-3000000000-1", 1},
      {u" +2021-+03-04T1:2:3.", 6},
      {u"2021-03-04T10:20:nan", 6},
      {u"2021-03-04T10:20:.5", 6},
      {u"2021-03-04T10:20:-", 5},
      {u"2021-03-04T10:20:1e999", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadTime(c.text).filled, c.filled) << zktxt::ToUtf8(c.text);
  EXPECT_EQ(ReadTime(u"2021-03-04T10:20:.5").seconds, 0.5);
  // A NaN is not equal even to itself, so this cannot be an EXPECT_EQ.
  EXPECT_TRUE(std::isnan(ReadTime(u"2021-03-04T10:20:nan").seconds));
}

// The DIMAP time format is read directly when the text has the usual shape; every text gives what
// the general reading gives. "%f" for the seconds reads as "%lf" does but is no DIMAP time format, so
// it takes the general reading: the two must agree, field for field and bit for bit, on texts of the
// usual shape and on texts just beside it.
TEST(TextScan, TheDirectTimeReadingAgreesWithTheGeneralOne) {
  // Near misses matter most here: nine digits of year fit int32_t and ten nines do not, a second
  // hyphen can be read as the sign of the month, and U+FF12 is a full-width 2 standing before
  // "021", not an ASCII digit.
  const ZkChar* const texts[] = {
      u"2021-03-04T10:20:30.125Z",
      u"2023-09-20T10:48:00.000000Z",
      u"2013-03-31T08:39:56.8731443Z",
      u"1-2-3T4:5:6",
      u"2021-03-04T10:20:30",
      u"2021-03-04T10:20:30.",
      u"2021-03-04T10:20:59.99999999999999999999Z",
      u"0000-00-00T00:00:00.0",
      u"999999999-1-1T1:1:1.5",
      u"9999999999-1-1T1:1:1.5",
      u"2021-03-04T10:20:30.1e2Z",
      u"2021-03-04T10:20:30.1E-2",
      u"2021-03-04T10:20:30.5.5",
      u"2021-03-04T10:20:.5Z",
      u"2021-03-04T10:20:+30.5",
      u"2021-03-04T10:20:-30.5",
      u"+2021-03-04T10:20:30",
      u" 2021-03-04T10:20:30",
      u"2021-03-04T10:20: 30",
      u"2021--03-04T10:20:30",
      u"2021-03-04 10:20:30",
      u"2021-03-04T10:20",
      u"2021-03-04T10:20:",
      u"2021-03-04T10:20:inf",
      u"2021-03-04T10:20:nan",
      u"2021-03-04T10:20:1e999",
      u"2021-03-04T10:20:30,5",
      u"\uFF12021-03-04T10:20:30",
      u"",
      u"Z",
      u"2021-03-04T10:20:30.125\u00B5",
  };
  for (const ZkChar* text : texts) {
    SCOPED_TRACE(zktxt::ToUtf8(text));
    // Both readings start from the same values, so a field that only one of them stores shows up
    // as a difference.
    TimeFields direct{0, -1, -1, -1, -1, -1, -1.0};
    TimeFields general = direct;
    direct.filled = zktxt_Text_sscanf(text, u"%d-%d-%dT%d:%d:%lf", &direct.year, &direct.month, &direct.day,
                                      &direct.hour, &direct.minute, &direct.seconds);
    general.filled = zktxt_Text_sscanf(text, u"%d-%d-%dT%d:%d:%f", &general.year, &general.month, &general.day,
                                       &general.hour, &general.minute, &general.seconds);
    EXPECT_EQ(direct.filled, general.filled);
    EXPECT_EQ(direct.year, general.year);
    EXPECT_EQ(direct.month, general.month);
    EXPECT_EQ(direct.day, general.day);
    EXPECT_EQ(direct.hour, general.hour);
    EXPECT_EQ(direct.minute, general.minute);
    // Comparing bytes lets equal NaNs pass, which == would not, and tells 0.0 from -0.0, which ==
    // would not.
    EXPECT_EQ(std::memcmp(&direct.seconds, &general.seconds, sizeof(double)), 0)
        << direct.seconds << " against " << general.seconds;
  }
}

TEST(TextScan, BlanksLiteralsAndIntegerLimits) {
  int32_t a = 0;
  int32_t b = 0;
  double x = 0;
  // A blank in the format matches a run of blanks and tabs, or none at all, as the next call shows
  // with "12,34".
  EXPECT_EQ(zktxt_Text_sscanf(u"  12 ,\t 34", u"%d , %d", &a, &b), 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(zktxt_Text_sscanf(u"12,34", u"%d , %d", &a, &b), 2);
  EXPECT_EQ(zktxt_Text_sscanf(u"-2147483648 2147483647", u"%d %d", &a, &b), 2);
  EXPECT_EQ(a, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(b, std::numeric_limits<int32_t>::max());
  a = 5;
  // One more than the largest int32_t is refused rather than cut to fit, and the target keeps its
  // 5.
  EXPECT_EQ(zktxt_Text_sscanf(u"2147483648", u"%d", &a), 0);
  EXPECT_EQ(a, 5);
  // A number takes at most one sign, and a sign without digits is no number.
  for (const ZkChar* bad : {u"--1", u"+-1", u"-+1", u"++1", u"+", u"-"}) {
    EXPECT_EQ(zktxt_Text_sscanf(bad, u"%d", &a), 0) << zktxt::ToUtf8(bad);
  }
  EXPECT_EQ(zktxt_Text_sscanf(u"+-1.5", u"%lf", &x), 0);
  EXPECT_EQ(zktxt_Text_sscanf(u"100% 2.5", u"%d%% %lf", &a, &x), 2);
  EXPECT_EQ(x, 2.5);
  // An unknown directive ends the scan without storing, so the result is 0, not -1 as for missing
  // text.
  EXPECT_EQ(zktxt_Text_sscanf(u"7", u"%x", &a), 0);
  EXPECT_EQ(zktxt_Text_sscanf(nullptr, u"%d", &a), -1);
}

TEST(TextScan, AtoiReadsLeadingNumberAndSaturates) {
  struct Case {
    const ZkChar* text;
    int32_t value;
  };
  // Numbers out of range stop at the nearest int32_t limit, where "%d" in the scan refuses them:
  // 2147483648 gives 2147483647 here. A sign must touch its digits, so "- 5" gives 0, and the
  // Arabic-Indic digits U+0661 and U+0662 do not count as digits.
  const Case cases[] = {
      {u"42", 42},
      {u"  \t-17abc", -17},
      {u"+8", 8},
      {u"abc", 0},
      {u"", 0},
      {u"- 5", 0},
      {u"2147483647", 2147483647},
      {u"2147483648", 2147483647},
      {u"99999999999999999999", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"-99999999999999999999", -2147483647 - 1},
      {u"\u0661\u0662", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zktxt_Text_atoi(c.text), c.value) << zktxt::ToUtf8(c.text);
  EXPECT_EQ(zktxt_Text_atoi(nullptr), 0);
}

TEST(TextScan, SameResultsUnderACommaDecimalGlobalLocale) {
  CommaDecimalLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no German or French locale on this machine";
  // This makes sure the locale really is in force for the C library; otherwise the readings below
  // would only repeat the default case.
  ASSERT_EQ(CommaDecimalLocale::CLibraryOneAndAHalf(), "1,5");
  ExpectTimeReading();
}

}  // namespace
