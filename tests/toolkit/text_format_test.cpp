// The bounded formatter: directives, a null buffer (new string), a host-heap buffer that fits
// or not, unknown directives, and the same digits under a comma-decimal global locale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "tests/support/global_locale.h"
#include "tests/toolkit/report_slot.h"

namespace {

// The text of a formatting call with a null buffer; "<null>" when it failed.
template <typename... Args>
std::string Formatted(const ZkChar* format, Args... args) {
  ReportSlot slot;
  ZktxtTextU text(zkstr_Sprintf(nullptr, format, slot.Slot(), args...));
  // A failure needs its own text, since an empty format succeeds and gives "".
  if (text.Get() == nullptr) return "<null>";
  EXPECT_EQ(slot.report, nullptr);
  return zktxt::ToUtf8(text.Get());
}

// What printf gives in the C locale, for comparison.
std::string CPrintf(const char* format, double value) {
  // The longest text compared is 1e300 under "%f": 301 digits, the point and six decimals, 308
  // characters. A longer one would be cut by snprintf, and the comparison would fail.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

TEST(Sprintf, FormatsEachDirective) {
  EXPECT_EQ(Formatted(u"%s%s.xml", u"/data/", u"DIM_PHR1A"), "/data/DIM_PHR1A.xml");
  // The cast gives the template a text pointer type to deduce; a bare nullptr would be passed on
  // as nullptr_t.
  EXPECT_EQ(Formatted(u"[%s]", static_cast<const ZkChar*>(nullptr)), "[(null)]");
  EXPECT_EQ(Formatted(u"%s", u"\u00E9\U0001F6F0"), "\xC3\xA9\xF0\x9F\x9B\xB0");
  // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int, so its
  // negation would be a wider argument than "%d" takes.
  EXPECT_EQ(Formatted(u"%d|%d|%d", 0, -2147483647 - 1, 2147483647), "0|-2147483648|2147483647");
  EXPECT_EQ(Formatted(u"100%%"), "100%");
  EXPECT_EQ(Formatted(u"plain"), "plain");
  EXPECT_EQ(Formatted(u""), "");
  EXPECT_EQ(Formatted(u"%d %s %lf", 7, u"x", 0.5), "7 x 0.500000");
}

TEST(Sprintf, NumbersMatchCLocalePrintf) {
  struct Case {
    const ZkChar* format;
    const char* cFormat;
    double value;
  };
  const double big = 1e300;
  // The values sit where printf changes its behaviour: 2.5 and 3.5 are ties that round to the even
  // digits 2 and 4, and "%g" turns to an exponent between 0.0001 and 0.00001, and between 123456
  // and 1234567.
  const Case cases[] = {
      {u"%f", "%f", 3.14159265358979}, {u"%lf", "%lf", -0.0},
      {u"%.3f", "%.3f", 2.0005},       {u"%.0f", "%.0f", 2.5},
      {u"%.0f", "%.0f", 3.5},          {u"%f", "%f", big},
      {u"%.12f", "%.12f", 1e-7},       {u"%g", "%g", 0.0001},
      {u"%g", "%g", 0.00001},          {u"%g", "%g", 123456.0},
      {u"%g", "%g", 1234567.0},        {u"%.3g", "%.3g", 3.14159},
      {u"%.0g", "%.0g", 0.5},          {u"%g", "%g", 100.0},
      {u"%.17g", "%.17g", 0.1},        {u"%f", "%f", std::numeric_limits<double>::infinity()},
      {u"%g", "%g", -HUGE_VAL},        {u"%.99f", "%.99f", 1.0 / 3.0},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c.format, c.value), CPrintf(c.cFormat, c.value)) << c.cFormat;
}

TEST(Sprintf, UnknownDirectivesAreReportedNeverGuessed) {
  // Widths, flags and length prefixes other than the one in "%lf" are refused, as is a precision
  // on "%d" or "%s". For "%f", 99 decimals pass in the test above and 100 fail here. Text before
  // the bad directive is not returned either.
  for (const ZkChar* format : {u"%x", u"%5d", u"%-d", u"%", u"value %q", u"%.3d", u"%.100f", u"%ls", u"%.2s"}) {
    ReportSlot slot;
    EXPECT_EQ(zkstr_Sprintf(nullptr, format, slot.Slot(), 1), nullptr) << zktxt::ToUtf8(format);
    EXPECT_EQ(slot.Message(), "Unknown directive in the format.") << zktxt::ToUtf8(format);
  }
  ReportSlot slot;
  EXPECT_EQ(zkstr_Sprintf(nullptr, nullptr, slot.Slot()), nullptr);
  EXPECT_NE(slot.report, nullptr);
  // Without a slot, the null result is the only sign of failure.
  EXPECT_EQ(zkstr_Sprintf(nullptr, u"%x", nullptr, 1), nullptr);
}

TEST(Sprintf, WritesIntoAHostBufferOnlyWhenItFits) {
  // Six characters hold "ab-12" and its terminator exactly; "abc-12" would need seven.
  auto* buffer = static_cast<ZkChar*>(zkmsc_HeapCalloc(6, sizeof(ZkChar)));
  ASSERT_NE(buffer, nullptr);
  ReportSlot slot;
  EXPECT_EQ(zkstr_Sprintf(buffer, u"%s-%d", slot.Slot(), u"ab", 12), buffer);
  EXPECT_EQ(std::u16string(buffer), u"ab-12");
  EXPECT_EQ(slot.report, nullptr);

  EXPECT_EQ(zkstr_Sprintf(buffer, u"%s-%d", slot.Slot(), u"abc", 12), nullptr);
  EXPECT_EQ(slot.Message(), "The formatted string does not fit in the buffer.");
  // The earlier text is still whole, so a result that does not fit must be refused before the
  // buffer is touched.
  EXPECT_EQ(std::u16string(buffer), u"ab-12");
  zkmsc_HeapFree(buffer);

  // There is ample room for "x" here, so the refusal concerns where the buffer lies, not its size.
  ZkChar stackBuffer[64] = {};
  ReportSlot foreign;
  EXPECT_EQ(zkstr_Sprintf(stackBuffer, u"x", foreign.Slot()), nullptr);
  EXPECT_EQ(foreign.Message(), "The buffer is not a live host-heap block.");
}

TEST(Sprintf, ReportsWhenTheHeapRefusesTheResult) {
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  ReportSlot slot;
  zkmsc_test_FailAllocation(1);
  EXPECT_EQ(zkstr_Sprintf(nullptr, u"%d", slot.Slot(), 5), nullptr);
  EXPECT_EQ(slot.Message(), "Not enough memory to format a string.");
  // The report is still in its slot at this point, so the count also shows that it takes up no
  // block of the host heap.
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
}

TEST(Sprintf, DigitsIgnoreTheGlobalLocale) {
  CommaDecimalLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no German or French locale on this machine";
  // If the C library did not write a comma here, the expectation below would prove nothing about
  // the locale.
  ASSERT_EQ(CommaDecimalLocale::CLibraryOneAndAHalf(), "1,5");
  EXPECT_EQ(Formatted(u"%f;%.2f;%g;%d", 1.5, 1234.5678, 0.25, 1234567), "1.500000;1234.57;0.25;1234567");
}

}  // namespace
