// The unit attributes of DIMAP values: how many of a unit make one second or one metre.
#ifndef PLEIADES_DIMAP_UNITS_H
#define PLEIADES_DIMAP_UNITS_H

#include <optional>
#include <string_view>

namespace zkdimap {

// Units of one second for a time unit (s, ms, microsecond, us, µs and their spellings); none for
// any other text. A value in that unit divided by the result is in seconds (1000 for "ms").
std::optional<double> UnitsPerSecond(std::string_view unit);

// Units of one metre for a length unit (m, mm, micrometer, um, µm and their spellings); none for
// any other text. A value in that unit divided by the result is in metres (1e6 for "um").
std::optional<double> UnitsPerMetre(std::string_view unit);

// Units of one metre per second for a speed unit: a length unit of UnitsPerMetre followed by "/s".
std::optional<double> UnitsPerMetrePerSecond(std::string_view unit);

// True when unit names degrees ("deg", "degree", "degrees").
bool IsDegreeUnit(std::string_view unit);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_UNITS_H
