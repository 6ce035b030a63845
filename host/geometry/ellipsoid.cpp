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
// rounds: 2 for the latitude to rounding level; 1 already gives the height to far below a micrometre
// (the height is stationary in the latitude's error).
void LatitudeAndHeight(double p, double z, double& sinLat, double& cosLat, double& height, int rounds = 2) noexcept {
  // Plain square roots: every length here lies far from overflow and underflow.
  double cb = (1.0 - kWgs84F) * p, sb = z;
  double inverse = 1.0 / std::sqrt(cb * cb + sb * sb);
  cb *= inverse;
  sb *= inverse;
  for (int i = 0; i < rounds; ++i) {
    const double y = z + kEp2 * kB * sb * sb * sb;
    const double x = p - kE2 * kWgs84A * cb * cb * cb;
    inverse = 1.0 / std::sqrt(x * x + y * y);
    sinLat = y * inverse;
    cosLat = x * inverse;
    if (i + 1 == rounds) break;
    cb = cosLat;
    sb = (1.0 - kWgs84F) * sinLat;
    inverse = 1.0 / std::sqrt(cb * cb + sb * sb);
    cb *= inverse;
    sb *= inverse;
  }
  height = p * cosLat + z * sinLat - kWgs84A * std::sqrt(1.0 - kE2 * sinLat * sinLat);
}

}  // namespace

Geodetic GeodeticOf(const Vector3& xyz) noexcept {
  const double p = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]);
  double sinLat = 0.0, cosLat = 0.0, height = 0.0;
  LatitudeAndHeight(p, xyz[2], sinLat, cosLat, height);
  return {std::atan2(xyz[1], xyz[0]) / kDegree, std::atan2(sinLat, cosLat) / kDegree, height};
}

std::optional<Vector3> IntersectAtHeight(const Vector3& origin, const Vector3& direction, double height,
                                         Geodetic* geodetic) noexcept {
  // The ellipsoid with both semi-axes raised by the height is close to the surface of constant
  // geodetic height (within decimetres); Newton steps along the line, by the local vertical, take
  // the rest: one step leaves nanometres, which the last latitude's height confirms.
  double d = EllipsoidDistance(origin, direction, kWgs84A + height, kB + height);
  if (std::isnan(d)) return std::nullopt;
  Vector3 point = {origin[0] + d * direction[0], origin[1] + d * direction[1], origin[2] + d * direction[2]};
  double sinLat = 0.0, cosLat = 0.0, pointHeight = 0.0;
  int rounds = 1;  // of the latitude: one while stepping, two for the point's own
  for (int step = 0; step < 8; ++step) {
    const double p = std::sqrt(point[0] * point[0] + point[1] * point[1]);
    LatitudeAndHeight(p, point[2], sinLat, cosLat, pointHeight, rounds);
    if (rounds == 2 && std::fabs(pointHeight - height) < 1e-7) break;
    const Vector3 up = {cosLat * point[0] / p, cosLat * point[1] / p, sinLat};
    const double rate = Dot(direction, up);  // height gained per metre along the line
    if (!(std::fabs(rate) > 1e-9)) return std::nullopt;
    const double change = (height - pointHeight) / rate;
    if (!(std::fabs(change) < 1e7)) return std::nullopt;
    d += change;
    point = {origin[0] + d * direction[0], origin[1] + d * direction[1], origin[2] + d * direction[2]};
    rounds = 2;
    if (step == 7) return std::nullopt;  // did not settle
  }
  if (!(d > 0.0)) return std::nullopt;
  if (geodetic != nullptr) {
    *geodetic = {std::atan2(point[1], point[0]) / kDegree, std::atan2(sinLat, cosLat) / kDegree, height};
  }
  return point;
}

}  // namespace geometry
