/*
 * Measures a pixel's line of sight against nadir in the orbital frame and against the ellipsoid
 * normal at its ground point.
 */
#include "tools/simulator/viewing_angles.h"

#include <cmath>
#include <numbers>

#include "tools/simulator/pointing.h"

namespace simulator {

ViewingAngles ViewingAnglesOfPixel(const Scene& scene, double row, double column) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  const double t = LineTime(scene, row);
  const Vec3 los = LineOfSightAt(scene, t, column - 1.0);
  // The transpose of a rotation is its inverse, taking the Earth-fixed ray into orbital axes.
  const Vec3 inOrbital = Apply(Transposed(OrbitalFrame(StateAtTime(scene, t))), los);
  const Geodetic ground = GroundPointOfPixel(scene, row, column);
  ViewingAngles a;
  a.acrossTrack = std::atan2(-inOrbital.y, inOrbital.z) / kDegree;
  a.alongTrack = std::atan2(inOrbital.x, inOrbital.z) / kDegree;
  a.viewing = std::acos(inOrbital.z) / kDegree;
  // The ray points down and the normal up, hence the minus.
  a.incidence = std::acos(-Dot(los, EllipsoidNormal(ground.lonDeg, ground.latDeg))) / kDegree;
  return a;
}

}  // namespace simulator
