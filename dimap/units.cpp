/*
 * Turns the unit text of a value into the divisor that brings the value to seconds, metres or
 * metres per second. Time and length units are looked up in two constant tables; a speed unit is
 * reduced to its length unit first. Text that matches nothing gives an empty optional, never a
 * default factor.
 */
#include "dimap/units.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zkdimap {

namespace {

// Both the micro sign (U+00B5) and the Greek small mu (U+03BC) are written for "micro".
constexpr std::array<std::pair<std::string_view, double>, 14> kTimeUnits{{
    {"s", 1.0},
    {"sec", 1.0},
    {"second", 1.0},
    {"seconds", 1.0},
    {"ms", 1e3},
    {"millisecond", 1e3},
    {"milliseconds", 1e3},
    {"msec", 1e3},
    {"us", 1e6},
    {"\u00B5s", 1e6},
    {"\u03BCs", 1e6},
    {"microsecond", 1e6},
    {"microseconds", 1e6},
    {"usec", 1e6},
}};

constexpr std::array<std::pair<std::string_view, double>, 17> kLengthUnits{{
    {"m", 1.0},
    {"metre", 1.0},
    {"metres", 1.0},
    {"meter", 1.0},
    {"meters", 1.0},
    {"mm", 1e3},
    {"millimetre", 1e3},
    {"millimetres", 1e3},
    {"millimeter", 1e3},
    {"millimeters", 1e3},
    {"um", 1e6},
    {"\u00B5m", 1e6},
    {"\u03BCm", 1e6},
    {"micrometre", 1e6},
    {"micrometres", 1e6},
    {"micrometer", 1e6},
    {"micrometers", 1e6},
}};

// Compares exactly, case included and blanks not trimmed: "ms" gives 1000, "MS" gives nothing.
template <std::size_t N>
std::optional<double> Lookup(const std::array<std::pair<std::string_view, double>, N>& table, std::string_view unit) {
  const auto found =
      std::find_if(table.begin(), table.end(), [unit](const auto& entry) { return entry.first == unit; });
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<double> UnitsPerSecond(std::string_view unit) { return Lookup(kTimeUnits, unit); }

std::optional<double> UnitsPerMetre(std::string_view unit) { return Lookup(kLengthUnits, unit); }

std::optional<double> UnitsPerMetrePerSecond(std::string_view unit) {
  constexpr std::string_view kPerSecond = "/s";
  // The size test comes first so that the subtraction cannot wrap below zero; it also turns away a
  // bare "/s".
  if (unit.size() <= kPerSecond.size() || unit.substr(unit.size() - kPerSecond.size()) != kPerSecond) {
    return std::nullopt;
  }
  // "mm/s" becomes "mm" and gives 1000, as the seconds need no conversion.
  return UnitsPerMetre(unit.substr(0, unit.size() - kPerSecond.size()));
}

bool IsDegreeUnit(std::string_view unit) { return unit == "deg" || unit == "degree" || unit == "degrees"; }

}  // namespace zkdimap
