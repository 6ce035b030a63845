// Day numbers, time strings and relative times of the orbit and attitude samples.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "import/time_references.h"
#include "tests/support/dim_data_builder.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

// The month may lie outside 1 to 12, since the table also checks that DayNumber carries it into
// the year. dayNumber is signed: 2000-01-01 is 0 and the day before it is -1.
struct DayCase {
  int32_t year, month, day;
  int32_t dayNumber;
};

class DayNumberCase : public testing::TestWithParam<DayCase> {};

TEST_P(DayNumberCase, CountsDaysFrom2000) {
  const DayCase& c = GetParam();
  EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.dayNumber) << c.year << "-" << c.month << "-" << c.day;
}

// 2012-01-21 is 12 * 365 + 3 leap days (2000, 2004, 2008) + 20 = 4403. 1582-10-14 lies in the gap
// the calendar change skipped and still counts as Julian, ten days after 10-04, so its number is
// higher than that of 10-15: the numbers do not rise steadily across the gap. The month-carry
// dates come in pairs, an out-of-range month and its normal form, which must give one number.
INSTANTIATE_TEST_SUITE_P(
    Dates, DayNumberCase,
    testing::Values(DayCase{2000, 1, 1, 0}, DayCase{1999, 12, 31, -1}, DayCase{2000, 3, 1, 60},
                    DayCase{2012, 1, 21, 4403}, DayCase{2012, 3, 1, 4443},
                    // Gregorian from 1582-10-15 on, Julian before: the two sides are one day apart.
                    DayCase{1582, 10, 15, -152384}, DayCase{1582, 10, 4, -152385}, DayCase{1582, 10, 14, -152375},
                    // Month carry into the year.
                    DayCase{2011, 13, 1, 4383}, DayCase{2012, 1, 1, 4383}, DayCase{2012, 0, 1, 4352},
                    DayCase{2011, 12, 1, 4352}, DayCase{2012, -11, 1, 4018}, DayCase{2011, 1, 1, 4018}));

TEST(NormalizeMonth, CarriesWholeYears) {
  struct Case {
    int32_t year, month, normalYear, normalMonth;
  };
  // Month 0 is December of the year before, so -12 is December two years back. Month 12 must stay
  // as it is, which a plain division by 12 would get wrong, and 25 carries two years.
  for (const Case& c : {Case{2011, 13, 2012, 1}, Case{2012, 0, 2011, 12}, Case{2012, -11, 2011, 1},
                        Case{2012, 12, 2012, 12}, Case{2012, 25, 2014, 1}, Case{2012, -12, 2010, 12}}) {
    int32_t year = c.year;
    int32_t month = c.month;
    // Both arguments are changed in place, so the loop passes copies and keeps the case's own
    // values for the failure text.
    NormalizeMonth(year, month);
    EXPECT_EQ(year, c.normalYear) << c.year << "/" << c.month;
    EXPECT_EQ(month, c.normalMonth) << c.year << "/" << c.month;
  }
}

TEST(CalendarDayNumbers, MatchKnownJulianDayNumbers) {
  // This is the day that DayNumber counts as 0: 2299161 - 2451545 = -152384, the value expected
  // above for 1582-10-15.
  EXPECT_EQ(GregorianDayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(GregorianDayNumber(1582, 10, 15), 2299161);
  EXPECT_EQ(JulianDayNumber(1582, 10, 4), 2299160);
  EXPECT_EQ(JulianDayNumber(2000, 1, 1), 2451558);  // the Julian calendar runs 13 days behind
}

TEST(ReadDimapTime, ReadsSixFieldsAndIgnoresTheZone) {
  const DimapTime time = ReadDimapTime(u"2012-01-21T10:47:57.25Z");
  EXPECT_EQ(time.year, 2012);
  EXPECT_EQ(time.month, 1);
  EXPECT_EQ(time.day, 21);
  EXPECT_EQ(time.hour, 10);
  EXPECT_EQ(time.minute, 47);
  EXPECT_DOUBLE_EQ(time.seconds, 57.25);
}

TEST(ReadDimapTime, NamesTheTextItCannotRead) {
  // The last text has six numbers but in another order and with other separators, so the layout
  // counts as well as the number of fields.
  for (const std::u16string text : {u"2012-01-21", u"2012-01-21T10:47", u"", u"21/01/2012 10:47:57"}) {
    try {
      ReadDimapTime(text.c_str());
      ADD_FAILURE() << "no error for a time without six fields";
    } catch (const std::runtime_error& error) {
      // Copying UTF-16 units one by one into a narrow string is correct here only because these
      // texts are ASCII.
      EXPECT_EQ(std::string(error.what()), "Cannot read the time \"" + std::string(text.begin(), text.end()) + "\"");
    }
  }
  EXPECT_THROW(ReadDimapTime(nullptr), std::runtime_error);
}

// A time of any length is quoted in part: its first 64 characters (a surrogate pair is one), an
// ellipsis and its full length.
TEST(ReadDimapTime, QuotesALongTextInPart) {
  // A character outside the basic plane takes two UTF-16 units and four UTF-8 bytes, so counting
  // units or bytes instead of characters would change both the cut and the stated length.
  const std::u16string satellite = u"\U0001F6F0";
  struct Case {
    std::u16string text;
    std::string message;
  };
  // The date takes 10 of the 64 quoted characters, which leaves 54 sevens, and the full length is
  // 10 + 100000. The third text has 16 + 48 = 64 characters, the longest still quoted whole. The
  // last one does give six fields, so it fails with the range message, but is cut by the same
  // rule: 19 + 45 = 64 of 119.
  const Case cases[] = {
      {u"2012-01-21" + std::u16string(100000, u'7'),
       "Cannot read the time \"2012-01-21" + std::string(54, '7') + "...\" (100010 characters)"},
      {[&] {
         std::u16string text;
         // 65 characters are 130 units, one character over the limit, so the message must drop
         // exactly one whole pair and never split it.
         for (int i = 0; i < 65; ++i) text += satellite;
         return text;
       }(),
       [] {
         std::string text = "Cannot read the time \"";
         for (int i = 0; i < 64; ++i) text += "\xF0\x9F\x9B\xB0";
         return text + "...\" (65 characters)";
       }()},
      {u"2012-01-21T10:47" + std::u16string(48, u'x'),  // 64 characters: whole
       "Cannot read the time \"2012-01-21T10:47" + std::string(48, 'x') + "\""},
      {u"99999-01-21T10:47:5" + std::u16string(100, u'7'),
       "The time \"99999-01-21T10:47:5" + std::string(45, '7') + "...\" (119 characters) is out of range"},
  };
  for (const Case& c : cases) {
    try {
      ReadDimapTime(c.text.c_str());
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

struct TimeCase {
  const char16_t* reference;
  const char16_t* sample;
  double relTime;
};

class RelativeTime : public testing::TestWithParam<TimeCase> {};

// The same reference and sample time for the ephemeris point and the listed quaternion.
TEST_P(RelativeTime, IsSecondsFromTheReference) {
  const TimeCase& c = GetParam();
  DimData* data = BuildDimData({.ephemerisPoints = 1, .listedQuaternions = 1, .referenceTime = c.reference});
  // The builder's own sample times are replaced, so that the result depends only on the case's two
  // strings.
  ReplaceText(data->geometry->ephemeris->points->points[0].time, c.sample);
  ReplaceText((*data->geometry->attitudes)->list->items[0].time, c.sample);
  ComputeRelativeTimes(*data);
  EXPECT_DOUBLE_EQ(data->geometry->ephemeris->points->points[0].relTime, c.relTime);
  EXPECT_DOUBLE_EQ((*data->geometry->attitudes)->list->items[0].relTime, c.relTime);
  // The checks above are EXPECT rather than ASSERT, so a mismatch still reaches this release of
  // the tree.
  ReleaseDimData(data);
}

// The cases cover a sample before the reference, which gives a negative time, and steps over
// midnight, a year's end and a leap day: 28 February to 1 March 2012 is two days, 2 * 86400 =
// 172800 s.
INSTANTIATE_TEST_SUITE_P(Samples, RelativeTime,
                         testing::Values(TimeCase{u"2012-01-21T10:47:57.25", u"2012-01-21T10:48:07.75", 10.5},
                                         TimeCase{u"2012-01-21T10:47:57.25", u"2012-01-21T10:46:57.25", -60.0},
                                         TimeCase{u"2012-01-21T23:59:59.5", u"2012-01-22T00:00:00.5", 1.0},
                                         TimeCase{u"2012-02-28T12:00:00", u"2012-03-01T12:00:00", 172800.0},
                                         TimeCase{u"2012-01-21T10:47:57.25Z", u"2012-01-21T10:48:07.75Z", 10.5},
                                         TimeCase{u"2012-12-31T23:59:59", u"2013-01-01T00:00:01", 2.0}));

TEST(ComputeRelativeTimes, FillsEverySampleInOrder) {
  DimData* data =
      BuildDimData({.ephemerisPoints = 3, .listedQuaternions = 4, .referenceTime = u"2012-01-21T10:48:01.000000Z"});
  ComputeRelativeTimes(*data);
  const DimEphemerisPoints& points = *data->geometry->ephemeris->points;
  // The builder's samples are one second apart from 10:48:00, and the reference is 10:48:01, so
  // the first is at -1, the second at 0 and so on.
  for (int32_t i = 0; i < points.count; ++i) EXPECT_DOUBLE_EQ(points.points[i].relTime, i - 1.0);
  const DimQuaternionList& list = *(*data->geometry->attitudes)->list;
  for (int32_t i = 0; i < list.count; ++i) EXPECT_DOUBLE_EQ(list.items[i].relTime, i - 1.0);
  ReleaseDimData(data);
}

TEST(ComputeRelativeTimes, WithPolynomialsTimesOnlyTheEphemeris) {
  DimData* data = BuildDimData({.ephemerisPoints = 2, .polynomials = true, .referenceTime = u"2012-01-21T10:47:00Z"});
  // This is a copy by value, taken before the call; a reference would show the same record as
  // after and the comparison could not fail.
  const DimQuaternionPolynomials before = *(*data->geometry->attitudes)->polynomials;
  ComputeRelativeTimes(*data);
  // The second point is at 10:48:01, 61 s after the reference.
  EXPECT_DOUBLE_EQ(data->geometry->ephemeris->points->points[1].relTime, 61.0);
  const DimQuaternionPolynomials& after = *(*data->geometry->attitudes)->polynomials;
  EXPECT_EQ(after.order, before.order);
  EXPECT_DOUBLE_EQ(after.offset, before.offset);
  EXPECT_DOUBLE_EQ(after.scale, before.scale);
  ReleaseDimData(data);
}

// A time without all six fields stops the step with its text named, and no relTime is made
// from fields that were never read.
TEST(ComputeRelativeTimes, RejectsAnUnreadableTime) {
  struct Case {
    const char* where;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the tree
    // to damage as its argument.
    void (*spoil)(DimData&);
  };
  const Case cases[] = {
      {"reference", [](DimData& d) { ReplaceText(d.geometry->sensorModel->timeStamp->referenceTime, u"2012-01-21"); }},
      {"point", [](DimData& d) { ReplaceText(d.geometry->ephemeris->points->points[1].time, u"2012-01-21"); }},
      {"quaternion", [](DimData& d) { ReplaceText((*d.geometry->attitudes)->list->items[1].time, u"2012-01-21"); }},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh tree, since the spoiled text and any relTime already written would
    // carry over into the next one.
    DimData* data =
        BuildDimData({.ephemerisPoints = 2, .listedQuaternions = 2, .referenceTime = u"2012-01-21T10:47:00Z"});
    c.spoil(*data);
    try {
      ComputeRelativeTimes(*data);
      ADD_FAILURE() << c.where << ": no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Cannot read the time \"2012-01-21\"") << c.where;
    }
    // The order of the work shows here: reference first, then ephemeris, then attitudes. Only a
    // bad quaternion time comes late enough for the points to be done, with 10:48:01 - 10:47:00 =
    // 61 s; otherwise the second point keeps the 0.0 it was built with.
    EXPECT_DOUBLE_EQ(data->geometry->ephemeris->points->points[1].relTime,
                     std::string(c.where) == "quaternion" ? 61.0 : 0.0)
        << c.where;
    // The second quaternion stays at 0.0 in every case, because either its own time is the
    // unreadable one or the step stopped before the list.
    EXPECT_DOUBLE_EQ((*data->geometry->attitudes)->list->items[1].relTime, 0.0) << c.where;
    ReleaseDimData(data);
  }
}

}  // namespace
