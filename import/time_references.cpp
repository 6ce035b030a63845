// Day numbers from calendar dates in 32-bit integer arithmetic (divisions truncate toward zero),
// and the relative times of the orbit and attitude samples from the time strings of a read tree.
#include "import/time_references.h"

namespace pleiades {

namespace {
// Converts calendar dates to day numbers and sample times to seconds from the scene's reference
// time. DayNumber normalises the month, picks the calendar, applies the matching formula and
// subtracts this constant, so that 2000-01-01 becomes day 0. SecondsBetween combines the
// difference of two day numbers with the clock fields, and ComputeRelativeTimes applies it to the
// ephemeris points and listed quaternions.
constexpr int32_t kJulianDayOf2000_01_01 = 2451545;

// Dates from 1582-10-15 on are Gregorian, earlier ones Julian.
bool IsGregorian(int32_t year, int32_t month, int32_t day) {
  if (year != 1582) return year > 1582;
  if (month != 10) return month > 10;
  return day >= 15;
}
}  // namespace

void NormalizeMonth(int32_t& year, int32_t& month) {
  // Month 14 of 2019 gives carry 1, hence month 2 of 2020.
  const int32_t carry = (month - 1) / 12;
  month -= 12 * carry;
  year += carry;
  // Truncation leaves months of zero or below short by one year: month 0 has carry 0 and becomes
  // December of the year before.
  if (month < 1) {
    month += 12;
    year -= 1;
  }
}

int32_t GregorianDayNumber(int32_t year, int32_t month, int32_t day) {
  // January and February count as the end of the previous year, which puts the leap day last.
  const int32_t a = month <= 2 ? -1 : 0;
  return (1461 * (year + a + 4800)) / 4 + (367 * (month - 2 - 12 * a)) / 12 - (3 * ((year + a + 4900) / 100)) / 4 +
         day - 32075;
}

int32_t JulianDayNumber(int32_t year, int32_t month, int32_t day) {
  // Relies on truncation: -1 for January and February, 0 for March to December.
  const int32_t q = (month - 9) / 7;
  return 367 * year - (7 * (year + q + 5001)) / 4 + (275 * month) / 9 + day + 1729777;
}

int32_t DayNumber(int32_t year, int32_t month, int32_t day) {
  // Must precede the calendar choice, since both formulas and the 1582 comparison expect a month
  // from 1 to 12.
  NormalizeMonth(year, month);
  const int32_t julianDay =
      IsGregorian(year, month, day) ? GregorianDayNumber(year, month, day) : JulianDayNumber(year, month, day);
  return julianDay - kJulianDayOf2000_01_01;
}

double SecondsBetween(const DimapTime& reference, const DimapTime& time) {
  const int32_t days =
      DayNumber(time.year, time.month, time.day) - DayNumber(reference.year, reference.month, reference.day);
  // From 23:59:30 to 00:00:15 the next day: 86400 - 82800 - 3540 - 15 = 45 seconds.
  return static_cast<double>(24 * days) * 3600.0 + static_cast<double>(time.hour - reference.hour) * 3600.0 +
         static_cast<double>(time.minute - reference.minute) * 60.0 + (time.seconds - reference.seconds);
}

void ComputeRelativeTimes(DimData& data) {
  const DimGeometry& geometry = *data.geometry;
  const DimapTime reference = ReadDimapTime(geometry.sensorModel->timeStamp->referenceTime);

  const DimEphemerisPoints& points = *geometry.ephemeris->points;
  for (int32_t i = 0; i < points.count; ++i) {
    DimEphemerisPoint& point = points.points[i];
    point.relTime = SecondsBetween(reference, ReadDimapTime(point.time));
  }

  const DimAttitudes* attitudes = geometry.attitudes != nullptr ? *geometry.attitudes : nullptr;
  const DimQuaternionList* list = attitudes != nullptr ? attitudes->list : nullptr;
  if (list == nullptr || list->count <= 0) return;
  for (int32_t i = 0; i < list->count; ++i) {
    DimQuaternion& quaternion = list->items[i];
    quaternion.relTime = SecondsBetween(reference, ReadDimapTime(quaternion.time));
  }
}

}  // namespace pleiades
