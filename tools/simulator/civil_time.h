// UTC instants of the scene as a calendar day and microseconds from its midnight, and their
// DIMAP text "YYYY-MM-DDThh:mm:ss.ffffffZ".
#ifndef PLEIADES_SIMULATOR_CIVIL_TIME_H
#define PLEIADES_SIMULATOR_CIVIL_TIME_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simulator {

// A day of the Gregorian calendar and an instant within it (every day has 86400 s: the
// documents know no leap seconds).
struct CivilTime {
  int year = 2000, month = 1, day = 1;
  int64_t microsOfDay = 0;
};

// Days from 1970-01-01 to year-month-day (negative before).
int64_t DaysFromCivil(int year, int month, int day);

// Parses "YYYY-MM-DDThh:mm:ss" with up to six decimals of seconds and an optional "Z";
// nothing when the text is not such a time.
std::optional<CivilTime> ParseCivilTime(std::string_view text);
// "YYYY-MM-DDThh:mm:ss.fffZ" with `decimals` (1 to 9) digits of seconds for the instant
// `seconds` after `origin`, the calendar day carried as needed.
std::string FormatDimapTime(const CivilTime& origin, double seconds, int decimals);
// "YYYY-MM-DD" of `origin`.
std::string FormatDate(const CivilTime& origin);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_CIVIL_TIME_H
