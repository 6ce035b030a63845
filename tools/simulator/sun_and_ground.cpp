/*
 * Computes the sun's direction and the pixel spacing at a scene's ground points. The sun part is a
 * closed formula of time and place; the spacing part differences ground points taken from the
 * scene model.
 */
#include "tools/simulator/sun_and_ground.h"

#include <cmath>
#include <numbers>

namespace simulator {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

}  // namespace

SunAngles SunAnglesAt(const CivilTime& origin, double seconds, double lonDeg, double latDeg) {
  // Days from J2000.0 (2000-01-01T12:00 UTC, which is 10957.5 days after 1970-01-01).
  const double days = static_cast<double>(DaysFromCivil(origin.year, origin.month, origin.day)) - 10957.5 +
                      (static_cast<double>(origin.microsOfDay) * 1e-6 + seconds) / 86400.0;
  const double meanLongitude = 280.460 + 0.9856474 * days;
  const double meanAnomaly = (357.528 + 0.9856003 * days) * kDegree;
  // The sum is in degrees up to the final factor; only the arguments of the sines are already
  // radians.
  const double eclipticLongitude =
      (meanLongitude + 1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2.0 * meanAnomaly)) * kDegree;
  const double obliquity = (23.439 - 4e-7 * days) * kDegree;
  // atan2 keeps the quadrant of the right ascension, which a plain arctangent would lose.
  const double rightAscension =
      std::atan2(std::cos(obliquity) * std::sin(eclipticLongitude), std::cos(eclipticLongitude));
  const double declination = std::asin(std::sin(obliquity) * std::sin(eclipticLongitude));
  // This grows far beyond 360 degrees and is not reduced, because the hour angle only enters sines
  // and cosines.
  const double siderealDeg = 280.46061837 + 360.98564736629 * days;
  const double hourAngle = (siderealDeg + lonDeg) * kDegree - rightAscension;
  const double lat = latDeg * kDegree;
  SunAngles sun;
  sun.elevation =
      std::asin(std::sin(lat) * std::sin(declination) + std::cos(lat) * std::cos(declination) * std::cos(hourAngle)) /
      kDegree;
  const double azimuth =
      std::atan2(-std::sin(hourAngle), std::tan(declination) * std::cos(lat) - std::sin(lat) * std::cos(hourAngle)) /
      kDegree;
  // atan2 gives -180 to 180, so a sun due west comes out as -90 and becomes 270.
  sun.azimuth = azimuth < 0.0 ? azimuth + 360.0 : azimuth;
  return sun;
}

GroundSampleDistance GroundSampleDistanceOfPixel(const Scene& scene, double row, double column) {
  auto at = [&](double r, double c) { return EarthFixedFromGeodetic(GroundPointOfPixel(scene, r, c)); };
  GroundSampleDistance gsd;
  // Differencing both neighbours centres the estimate on the pixel. At row 1 this asks for row 0,
  // just outside the image, which the model extrapolates as a time one line period earlier.
  gsd.alongTrack = Norm(at(row + 1.0, column) - at(row - 1.0, column)) / 2.0;
  gsd.acrossTrack = Norm(at(row, column + 1.0) - at(row, column - 1.0)) / 2.0;
  return gsd;
}

}  // namespace simulator
