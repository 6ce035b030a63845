#include "host/geometry/located_point.h"

#include <cmath>

namespace geometry {

namespace {

// A known point may lie a little outside the image by the model: it is still measured.
constexpr double kVertexMargin = 50.0;

// The horizontal distance in metres between the model's ground point of (row, col) at height and
// the known point at the same height.
double HorizontalResidual(const SensorModel& model, double row, double col, double lon, double lat, double height) {
  const GroundLocation located = ImageToGround(model, row, col, height);
  const Vector3 known = CartesianOf({lon, lat, height});
  const Vector3 d = {located.ground[0] - known[0], located.ground[1] - known[1], located.ground[2] - known[2]};
  const double latRad = lat * M_PI / 180.0, lonRad = lon * M_PI / 180.0;
  const Vector3 up = {std::cos(latRad) * std::cos(lonRad), std::cos(latRad) * std::sin(lonRad), std::sin(latRad)};
  const double vertical = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
  return std::sqrt(std::max(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - vertical * vertical));
}

}  // namespace

LocatedPointFit FitLocatedPoint(const SensorModel& model, double row, double col, double lon, double lat,
                                std::optional<double> height) {
  LocatedPointFit fit{height.value_or(0.0), !height.has_value(), 0.0, 0.0};
  if (!height) {
    // The residual falls and then rises along the height (the line of sight passes the known point's
    // vertical once): golden-section search.
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double low = kLowestFittedHeight, high = kHighestFittedHeight;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = HorizontalResidual(model, row, col, lon, lat, a), fb = HorizontalResidual(model, row, col, lon, lat, b);
    while (high - low > 1e-3) {
      if (fa <= fb) {
        high = b;
        b = a;
        fb = fa;
        a = high - ratio * (high - low);
        fa = HorizontalResidual(model, row, col, lon, lat, a);
      } else {
        low = a;
        a = b;
        fa = fb;
        b = low + ratio * (high - low);
        fb = HorizontalResidual(model, row, col, lon, lat, b);
      }
    }
    fit.height = 0.5 * (low + high);
  }
  fit.metres = HorizontalResidual(model, row, col, lon, lat, fit.height);
  const ImageLocation image = GroundToImage(model, lon, lat, fit.height, kVertexMargin);
  fit.pixels = std::hypot(image.row - row, image.col - col);
  return fit;
}

}  // namespace geometry
