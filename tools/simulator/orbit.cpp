#include "tools/simulator/orbit.h"

#include <cmath>
#include <numbers>

#include "tools/simulator/rotation.h"
#include "tools/simulator/wgs84.h"

namespace simulator {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kTropicalYear = 365.2421897 * 86400.0;  // seconds

double MeanMotion(double radius) { return std::sqrt(kEarthGravitationalConstant / (radius * radius * radius)); }

}  // namespace

double SunSynchronousInclination(double radius) {
  // Node drift of a circular orbit: -3/2 n J2 (Re / r)^2 cos i.
  const double drift = 2.0 * std::numbers::pi / kTropicalYear;
  const double ratio = kWgs84SemiMajorAxis / radius;
  return std::acos(-drift / (1.5 * MeanMotion(radius) * kEarthJ2 * ratio * ratio));
}

CircularOrbit DescendingOrbitOver(double radius, double inclination, double geocentricLatDeg, double lonDeg,
                                  double anchorTime) {
  const double lat = geocentricLatDeg * kDegree;
  // sin(lat) = sin(u) sin(i); a descending pass has u between 90 and 270 degrees.
  const double u = std::numbers::pi - std::asin(std::sin(lat) / std::sin(inclination));
  // Longitude of the position in the orbital plane, measured from the ascending node.
  const double alongEquator = std::atan2(std::cos(inclination) * std::sin(u), std::cos(u));
  return {radius, inclination, lonDeg * kDegree - alongEquator, u, anchorTime};
}

OrbitState StateAt(const CircularOrbit& orbit, double t) {
  const double n = MeanMotion(orbit.radius);
  const double u = orbit.anchorLatitude + n * (t - orbit.anchorTime);
  const double cu = std::cos(u), su = std::sin(u);
  const double ci = std::cos(orbit.inclination), si = std::sin(orbit.inclination);
  const double cn = std::cos(orbit.ascendingNode), sn = std::sin(orbit.ascendingNode);
  const Vec3 inertialPosition = orbit.radius * Vec3{cn * cu - sn * su * ci, sn * cu + cn * su * ci, su * si};
  const Vec3 inertialVelocity = (orbit.radius * n) * Vec3{-cn * su - sn * cu * ci, -sn * su + cn * cu * ci, cu * si};
  // Earth-fixed = inertial turned back by the Earth's rotation since the anchor time; the
  // velocity loses the motion of the rotating frame, omega x r.
  const Matrix3 toEarthFixed = AxisRotation(2, -kEarthRotationRate * (t - orbit.anchorTime));
  const Vec3 position = Apply(toEarthFixed, inertialPosition);
  const Vec3 velocity = Apply(toEarthFixed, inertialVelocity) - Cross(Vec3{0.0, 0.0, kEarthRotationRate}, position);
  return {position, velocity};
}

}  // namespace simulator
