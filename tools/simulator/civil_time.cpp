/*
 * Converts between calendar dates and day counts, and between DIMAP time text and a day with its
 * microseconds. Both day conversions work in 400-year eras of years that begin in March. Parsing
 * leans on them to reject impossible dates, and formatting goes through the day count so that an
 * offset can cross midnight, a month or a year in either direction.
 */
#include "tools/simulator/civil_time.h"

#include <cmath>
#include <cstdio>

namespace simulator {
namespace {

// a / b rounded toward minus infinity, for b > 0.
int64_t FloorDivide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Inverse of DaysFromCivil.
CivilTime CivilFromDays(int64_t days) {
  // Moves day 0 from 1970-01-01 to 0000-03-01, so that a leap day falls at the end of its counted
  // year.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // The corrections remove leap days before dividing: day 1460, the leap day closing the fourth
  // year, gives 1459 / 365 = 3 and not 4.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March = 0. Day 306 gives 1532 / 153 = 10, which is January, and the day
  // below becomes 306 - 306 + 1 = 1.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

bool DaysInMonthHolds(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  // A day past the month's end comes back as another date: 2023-02-29 returns as 2023-03-01 and is
  // refused.
  const CivilTime back = CivilFromDays(DaysFromCivil(year, month, day));
  return back.year == year && back.month == month && back.day == day;
}

// Reads exactly `width` decimal digits at text[pos].
std::optional<int> Digits(std::string_view text, size_t pos, size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// Howard Hinnant's days_from_civil.
int64_t DaysFromCivil(int year, int month, int day) {
  // January and February belong to the counted year that began the March before.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::optional<CivilTime> ParseCivilTime(std::string_view text) {
  // The length test comes first because the fixed positions after it are read without further
  // checks.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (!DaysInMonthHolds(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::string_view rest = text.substr(19);
  int64_t micros = 0;
  if (!rest.empty() && rest.front() == '.') {
    size_t digits = 1;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    const size_t count = digits - 1;
    // A point without digits is refused, and so is a seventh decimal, which microseconds could not
    // hold.
    if (count == 0 || count > 6) return std::nullopt;
    micros = *Digits(rest, 1, count);
    // Pads to six places: ".25" is read as 25 and becomes 250000.
    for (size_t i = count; i < 6; ++i) micros *= 10;
    rest.remove_prefix(digits);
  }
  if (rest == "Z") rest.remove_prefix(1);
  if (!rest.empty()) return std::nullopt;
  CivilTime t{*year, *month, *day, 0};
  t.microsOfDay = ((*hour * 60LL + *minute) * 60LL + *second) * 1000000LL + micros;
  return t;
}

std::string FormatDimapTime(const CivilTime& origin, double seconds, int decimals) {
  int64_t ticksPerSecond = 1;
  for (int i = 0; i < decimals; ++i) ticksPerSecond *= 10;
  const int64_t ticksPerDay = 86400 * ticksPerSecond;
  // Rounding happens once, before the split into fields, so it carries: 86399.96 s with one
  // decimal is 864000 ticks, midnight of the next day.
  const int64_t ticks =
      std::llround((static_cast<double>(origin.microsOfDay) * 1e-6 + seconds) * static_cast<double>(ticksPerSecond));
  // Flooring keeps the remainder non-negative: one tick before midnight gives day -1 and the last
  // tick of that day.
  const int64_t wholeDays = FloorDivide(ticks, ticksPerDay);
  const CivilTime day = CivilFromDays(DaysFromCivil(origin.year, origin.month, origin.day) + wholeDays);
  const int64_t within = ticks - wholeDays * ticksPerDay;
  const int64_t whole = within / ticksPerSecond;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%0*lldZ", day.year, day.month, day.day,
                static_cast<int>(whole / 3600), static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60),
                decimals, static_cast<long long>(within % ticksPerSecond));
  return buffer;
}

std::string FormatDate(const CivilTime& origin) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", origin.year, origin.month, origin.day);
  return buffer;
}

}  // namespace simulator
