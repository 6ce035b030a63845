// Atmospheric refraction of a line of sight, as the ground segment's PNEO products are made with
// it: the air bends a ray toward the vertical, so it reaches the ground nearer the satellite's nadir
// than the straight line does. Plane-parallel air whose refractivity falls exponentially with
// height, N(h) = N0 exp(-h / H): a ray meeting height h at zenith angle theta lands
// sin(theta) / cos^3(theta) x N0 H exp(-h / H) from the straight line's point, along the ground
// toward the nadir (the first-order bending integrated down from the top of the air).
#ifndef PLEIADES_SIMULATOR_REFRACTION_H
#define PLEIADES_SIMULATOR_REFRACTION_H

#include "tools/simulator/vector3.h"

namespace simulator {

inline constexpr double kSurfaceRefractivity = 2.77e-4;  // N0, at height 0
inline constexpr double kRefractivityHeight = 8000.0;    // H, metres

// In: the Earth-fixed point where a straight line of sight meets the geodetic height `height`
// (metres above the ellipsoid), and that line's direction (from the satellite down, any length).
// Out: where the refracted ray meets the same height.
Vec3 RefractedGroundPoint(Vec3 straight, Vec3 direction, double height);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_REFRACTION_H
