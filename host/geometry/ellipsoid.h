// The WGS84 ellipsoid: geodetic coordinates and Earth-fixed cartesian ones, and where a line of
// sight meets the ellipsoid raised by a geodetic height.
#ifndef PLEIADES_HOST_GEOMETRY_ELLIPSOID_H
#define PLEIADES_HOST_GEOMETRY_ELLIPSOID_H

#include <array>
#include <optional>

namespace geometry {

using Vector3 = std::array<double, 3>;

inline constexpr double kWgs84A = 6378137.0;
inline constexpr double kWgs84F = 1.0 / 298.257223563;

struct Geodetic {
  double lon, lat;  // degrees
  double height;    // metres above the ellipsoid
};

// In: geodetic degrees and height. Out: Earth-fixed x, y, z in metres.
Vector3 CartesianOf(const Geodetic& point) noexcept;

// In: Earth-fixed x, y, z in metres (not at the centre). Out: geodetic degrees and height; exact to
// well below a micrometre from the Earth's surface up to orbit.
Geodetic GeodeticOf(const Vector3& xyz) noexcept;

// In: origin (Earth-fixed, metres, above the surface), direction (unit), height (metres above the
// ellipsoid). Out: the first point along origin + d direction (d > 0) whose geodetic height is
// height, to 0.1 micrometre; nothing when the line misses that raised ellipsoid. geodetic (when not
// null): that point's lon, lat and height.
std::optional<Vector3> IntersectAtHeight(const Vector3& origin, const Vector3& direction, double height,
                                         Geodetic* geodetic = nullptr) noexcept;

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_ELLIPSOID_H
