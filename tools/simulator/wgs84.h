// The WGS84 ellipsoid: geodetic coordinates and the meeting of a line of sight with the
// surface at a given height above it.
#ifndef PLEIADES_SIMULATOR_WGS84_H
#define PLEIADES_SIMULATOR_WGS84_H

#include <optional>

#include "tools/simulator/vector3.h"

namespace simulator {

inline constexpr double kWgs84SemiMajorAxis = 6378137.0;  // metres
inline constexpr double kWgs84Flattening = 1.0 / 298.257223563;
inline constexpr double kEarthGravitationalConstant = 3.986004418e14;  // m^3/s^2
inline constexpr double kEarthRotationRate = 7.292115e-5;              // rad/s
inline constexpr double kEarthJ2 = 1.08262668e-3;

// Geodetic longitude and latitude in degrees, height above the ellipsoid in metres.
struct Geodetic {
  double lonDeg = 0.0, latDeg = 0.0, height = 0.0;
};

// Earth-fixed position (metres) of a geodetic point.
Vec3 EarthFixedFromGeodetic(const Geodetic& g);
// Geodetic point of an Earth-fixed position (metres); iterates to below a micrometre.
Geodetic GeodeticFromEarthFixed(Vec3 p);
// Unit normal of the ellipsoid (pointing up) at a geodetic latitude and longitude.
Vec3 EllipsoidNormal(double lonDeg, double latDeg);

// Where the ray from origin along direction first reaches the geodetic height `height`
// (metres): the point of the ray whose geodetic height is `height`, to a micrometre.
// Nothing when the ray misses that surface.
std::optional<Vec3> IntersectAtHeight(Vec3 origin, Vec3 direction, double height);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_WGS84_H
