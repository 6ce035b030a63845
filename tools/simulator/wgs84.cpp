#include "tools/simulator/wgs84.h"

#include <cmath>
#include <numbers>

namespace simulator {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kE2 = kWgs84Flattening * (2.0 - kWgs84Flattening);  // first eccentricity squared
constexpr double kSemiMinorAxis = kWgs84SemiMajorAxis * (1.0 - kWgs84Flattening);

// Smallest s >= 0 with origin + s direction on the ellipsoid of semi-axes (a, a, b); nothing when
// the ray misses it.
std::optional<double> RayEllipsoidDistance(Vec3 origin, Vec3 direction, double a, double b) {
  const Vec3 o{origin.x / a, origin.y / a, origin.z / b};
  const Vec3 d{direction.x / a, direction.y / a, direction.z / b};
  const double qa = Dot(d, d), qb = 2.0 * Dot(o, d), qc = Dot(o, o) - 1.0;
  const double discriminant = qb * qb - 4.0 * qa * qc;
  if (discriminant < 0.0) return std::nullopt;
  const double s = (-qb - std::sqrt(discriminant)) / (2.0 * qa);
  if (s < 0.0) return std::nullopt;
  return s;
}

}  // namespace

Vec3 EarthFixedFromGeodetic(const Geodetic& g) {
  const double lon = g.lonDeg * kDegree, lat = g.latDeg * kDegree;
  const double n = kWgs84SemiMajorAxis / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
  return {(n + g.height) * std::cos(lat) * std::cos(lon), (n + g.height) * std::cos(lat) * std::sin(lon),
          (n * (1.0 - kE2) + g.height) * std::sin(lat)};
}

Geodetic GeodeticFromEarthFixed(Vec3 p) {
  const double lon = std::atan2(p.y, p.x);
  const double rho = std::hypot(p.x, p.y);
  // Fixed-point iteration on the latitude; converges to round-off within a few steps for
  // points near the Earth's surface and up to orbit heights.
  double lat = std::atan2(p.z, rho * (1.0 - kE2));
  double height = 0.0;
  for (int i = 0; i < 10; ++i) {
    const double sinLat = std::sin(lat);
    const double n = kWgs84SemiMajorAxis / std::sqrt(1.0 - kE2 * sinLat * sinLat);
    height = rho / std::cos(lat) - n;
    lat = std::atan2(p.z, rho * (1.0 - kE2 * n / (n + height)));
  }
  const double sinLat = std::sin(lat);
  const double n = kWgs84SemiMajorAxis / std::sqrt(1.0 - kE2 * sinLat * sinLat);
  height = rho * std::cos(lat) + p.z * sinLat - n * (1.0 - kE2 * sinLat * sinLat);
  return {lon / kDegree, lat / kDegree, height};
}

Vec3 EllipsoidNormal(double lonDeg, double latDeg) {
  const double lon = lonDeg * kDegree, lat = latDeg * kDegree;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

std::optional<Vec3> IntersectAtHeight(Vec3 origin, Vec3 direction, double height) {
  const Vec3 d = Normalized(direction);
  // The ellipsoid with both semi-axes grown by `height` is within millimetres of the surface of
  // that geodetic height; Newton steps along the ray on the geodetic height then close the gap.
  const auto first = RayEllipsoidDistance(origin, d, kWgs84SemiMajorAxis + height, kSemiMinorAxis + height);
  if (!first) return std::nullopt;
  double s = *first;
  for (int i = 0; i < 8; ++i) {
    const Geodetic g = GeodeticFromEarthFixed(origin + s * d);
    const double error = g.height - height;
    if (std::fabs(error) < 1e-7) break;
    s -= error / Dot(d, EllipsoidNormal(g.lonDeg, g.latDeg));
  }
  return origin + s * d;
}

}  // namespace simulator
