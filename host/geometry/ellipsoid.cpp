#include "host/geometry/ellipsoid.h"

#include <cmath>
#include <numbers>

namespace geometry {

namespace {

constexpr double kB = kWgs84A * (1.0 - kWgs84F);
constexpr double kE2 = kWgs84F * (2.0 - kWgs84F);                   // first eccentricity squared
constexpr double kEp2 = kE2 / ((1.0 - kWgs84F) * (1.0 - kWgs84F));  // second
constexpr double kDegree = std::numbers::pi / 180.0;

double Dot(const Vector3& u, const Vector3& v) noexcept { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// In: origin, direction, semi-axes a (equatorial) and b (polar). Result: the smaller d > 0 at which
// origin + d direction lies on that ellipsoid; NaN when the line misses it or it lies behind.
double EllipsoidDistance(const Vector3& origin, const Vector3& direction, double a, double b) noexcept {
  const double ia2 = 1.0 / (a * a), ib2 = 1.0 / (b * b);
  const double qa =
      (direction[0] * direction[0] + direction[1] * direction[1]) * ia2 + direction[2] * direction[2] * ib2;
  const double qb = (origin[0] * direction[0] + origin[1] * direction[1]) * ia2 + origin[2] * direction[2] * ib2;
  const double qc = (origin[0] * origin[0] + origin[1] * origin[1]) * ia2 + origin[2] * origin[2] * ib2 - 1.0;
  const double discriminant = qb * qb - qa * qc;
  if (!(discriminant >= 0.0)) return std::nan("");
  // The root nearer the origin, (-qb - sqrt(discriminant)) / qa, written to avoid cancellation.
  const double root = -qb + std::sqrt(discriminant);
  const double d = root > 0.0 ? qc / root : std::nan("");
  return d > 0.0 ? d : std::nan("");
}

}  // namespace

Vector3 CartesianOf(const Geodetic& point) noexcept {
  const double lat = point.lat * kDegree, lon = point.lon * kDegree;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double n = kWgs84A / std::sqrt(1.0 - kE2 * sinLat * sinLat);
  return {(n + point.height) * cosLat * std::cos(lon), (n + point.height) * cosLat * std::sin(lon),
          (n * (1.0 - kE2) + point.height) * sinLat};
}

namespace {

// In: p = hypot(x, y) and z of a point. Out: the sine and cosine of its geodetic latitude and its
// height. Bowring's iteration on the parametric latitude, carried as sines and cosines: two rounds
// reach rounding level from the surface up to orbit.
void LatitudeAndHeight(double p, double z, double& sinLat, double& cosLat, double& height) noexcept {
  double cb = (1.0 - kWgs84F) * p, sb = z;
  double norm = std::hypot(cb, sb);
  cb /= norm;
  sb /= norm;
  for (int i = 0; i < 2; ++i) {
    const double y = z + kEp2 * kB * sb * sb * sb;
    const double x = p - kE2 * kWgs84A * cb * cb * cb;
    norm = std::hypot(x, y);
    sinLat = y / norm;
    cosLat = x / norm;
    cb = cosLat;
    sb = (1.0 - kWgs84F) * sinLat;
    norm = std::hypot(cb, sb);
    cb /= norm;
    sb /= norm;
  }
  height = p * cosLat + z * sinLat - kWgs84A * std::sqrt(1.0 - kE2 * sinLat * sinLat);
}

}  // namespace

Geodetic GeodeticOf(const Vector3& xyz) noexcept {
  const double p = std::hypot(xyz[0], xyz[1]);
  double sinLat = 0.0, cosLat = 0.0, height = 0.0;
  LatitudeAndHeight(p, xyz[2], sinLat, cosLat, height);
  return {std::atan2(xyz[1], xyz[0]) / kDegree, std::atan2(sinLat, cosLat) / kDegree, height};
}

std::optional<Vector3> IntersectAtHeight(const Vector3& origin, const Vector3& direction, double height) noexcept {
  // The ellipsoid with both semi-axes raised by the height is close to the surface of constant
  // geodetic height (within millimetres); Newton steps along the line along the local vertical
  // take the rest.
  double d = EllipsoidDistance(origin, direction, kWgs84A + height, kB + height);
  if (std::isnan(d)) return std::nullopt;
  for (int i = 0; i < 8; ++i) {
    const Vector3 point = {origin[0] + d * direction[0], origin[1] + d * direction[1], origin[2] + d * direction[2]};
    const double p = std::hypot(point[0], point[1]);
    double sinLat = 0.0, cosLat = 0.0, pointHeight = 0.0;
    LatitudeAndHeight(p, point[2], sinLat, cosLat, pointHeight);
    const Vector3 up = {cosLat * point[0] / p, cosLat * point[1] / p, sinLat};
    const double rate = Dot(direction, up);  // height gained per metre along the line
    if (!(std::fabs(rate) > 1e-9)) return std::nullopt;
    const double step = (height - pointHeight) / rate;
    d += step;
    if (std::fabs(step) < 1e-7) break;
  }
  if (!(d > 0.0)) return std::nullopt;
  return Vector3{origin[0] + d * direction[0], origin[1] + d * direction[1], origin[2] + d * direction[2]};
}

}  // namespace geometry
