/*
 * Turns a configuration into a satellite pass and computes which ground point a pixel sees.
 * MakeScene fixes the orbit once, and the later calls work from the scene alone and keep no state.
 * A pixel's row gives a time, the time gives position and attitude, the column gives the look
 * angles, and the resulting ray is met with the surface at a height.
 */
#include "tools/simulator/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/simulator/pointing.h"
#include "tools/simulator/refraction.h"

namespace simulator {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kQuaternionMargin = 0.25;  // seconds

int64_t Micros(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1e6)); }

}  // namespace

Scene MakeScene(const SceneConfig& config) {
  Scene scene{config, {}};
  const double radius = kWgs84SemiMajorAxis + config.orbitAltitude;
  // The scene must already hold its configuration here, because MiddleTime reads the row count and
  // line period from it.
  scene.orbit = DescendingOrbitOver(radius, SunSynchronousInclination(radius), config.subSatelliteLatDeg,
                                    config.subSatelliteLonDeg, MiddleTime(scene));
  return scene;
}

Scene DescribedScene(const Scene& scene) {
  Scene described = scene;
  described.config.attitudeBias = {};
  return described;
}

double LineTime(const Scene& scene, double row) { return (row - 1.0) * scene.config.linePeriod; }

double MiddleTime(const Scene& scene) { return LineTime(scene, 0.5 * (1.0 + static_cast<double>(scene.config.rows))); }

// Moves the polynomial's origin from the first detector column to the first product column; the
// slopes stay. With firstDetectorColumn 15001, x0 -0.0142 and x1 7.1e-07, the new x0 is -0.0142 +
// 0.01065 = -0.00355.
LookAngles ProductLookAngles(const SceneConfig& config) {
  const LookAngles& d = config.detectorLookAngles;
  const double offset = static_cast<double>(config.firstDetectorColumn - 1);
  return {d.x0 + d.x1 * offset, d.x1, d.y0 + d.y1 * offset, d.y1};
}

OrbitState StateAtTime(const Scene& scene, double t) { return StateAt(scene.orbit, t); }

Matrix3 AttitudeAt(const Scene& scene, double t) {
  const Matrix3 pointing =
      PointingAttitude(StateAtTime(scene, t), scene.config.rollDeg * kDegree, scene.config.pitchDeg * kDegree);
  const AttitudeBias& bias = scene.config.attitudeBias;
  if (bias.roll == 0.0 && bias.pitch == 0.0 && bias.yaw == 0.0) return pointing;
  // The bias stands to the right of the pointing, so it turns the ray in the satellite frame
  // before the pointing carries it to the Earth frame.
  return Multiply(
      pointing, Multiply(AxisRotation(0, bias.roll), Multiply(AxisRotation(1, bias.pitch), AxisRotation(2, bias.yaw))));
}

// A quaternion and its negative describe the same rotation, so each result is given the sign that
// agrees with the middle line's.
Quaternion AttitudeQuaternionAt(const Scene& scene, double t) {
  const Quaternion middle = QuaternionFromRotation(AttitudeAt(scene, MiddleTime(scene)));
  return AlignedWith(QuaternionFromRotation(AttitudeAt(scene, t)), middle);
}

Vec3 LineOfSightAt(const Scene& scene, double t, double column) {
  const LookAngles look = ProductLookAngles(scene.config);
  const Vec3 los = SatelliteLineOfSight(look.x0 + look.x1 * column, look.y0 + look.y1 * column);
  return Normalized(Apply(AttitudeAt(scene, t), los));
}

Geodetic GroundPointOfPixel(const Scene& scene, double row, double column) {
  return GroundPointOfPixelAt(scene, row, column, scene.config.groundHeight);
}

Geodetic GroundPointOfPixelAt(const Scene& scene, double row, double column, double height) {
  const double t = LineTime(scene, row);
  const Vec3 lineOfSight = LineOfSightAt(scene, t, column - 1.0);
  const auto ground = IntersectAtHeight(StateAtTime(scene, t).position, lineOfSight, height);
  if (!ground) throw std::runtime_error("a line of sight of the scene misses the Earth");
  return GeodeticFromEarthFixed(scene.config.refraction ? RefractedGroundPoint(*ground, lineOfSight, height) : *ground);
}

std::vector<int64_t> EphemerisTimes(const Scene& scene) {
  const int64_t step = Micros(scene.config.ephemerisStep);
  const int64_t startOfDay = scene.config.start.microsOfDay;
  const int64_t first = startOfDay;
  const int64_t last = startOfDay + Micros(LineTime(scene, scene.config.rows));
  // Plain division rounds toward zero, so a negative a is rounded down by hand: -1 over 30 gives
  // -1, not 0.
  const auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  std::vector<int64_t> times;
  // The step is a divisor and must round to at least one microsecond. A start at 10:24:50.125 with
  // a 30 s step gives a quotient of 1249, so the list begins at k = 1245, which is 140.125 s
  // before row 1.
  for (int64_t k = floorDiv(first, step) - 4; k <= floorDiv(last, step) + 5; ++k)
    times.push_back(k * step - startOfDay);
  return times;
}

std::vector<int64_t> QuaternionListTimes(const Scene& scene) {
  const double begin = -kQuaternionMargin;
  const double end = LineTime(scene, scene.config.rows) + kQuaternionMargin;
  const int32_t n = scene.config.quaternionCount;
  std::vector<int64_t> times;
  times.reserve(static_cast<std::size_t>(std::max(n, 0)));
  // A single entry falls on the start of the span, with divisor 1 instead of 0; a count of zero or
  // less gives an empty list.
  for (int32_t k = 0; k < n; ++k) times.push_back(Micros(begin + (end - begin) * k / (n > 1 ? n - 1 : 1)));
  return times;
}

}  // namespace simulator
