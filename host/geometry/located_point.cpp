#include "host/geometry/located_point.h"

#include <cmath>

namespace geometry {

Horizontal HorizontalOffset(double lon, double lat, const Vector3& known, const Vector3& ground) noexcept {
  const double lonRad = lon * M_PI / 180.0, latRad = lat * M_PI / 180.0;
  const Vector3 d = {ground[0] - known[0], ground[1] - known[1], ground[2] - known[2]};
  const Vector3 east = {-std::sin(lonRad), std::cos(lonRad), 0.0};
  const Vector3 north = {-std::sin(latRad) * std::cos(lonRad), -std::sin(latRad) * std::sin(lonRad), std::cos(latRad)};
  return {d[0] * east[0] + d[1] * east[1] + d[2] * east[2], d[0] * north[0] + d[1] * north[1] + d[2] * north[2]};
}

namespace {

Horizontal Residual(const SensorModel& model, double row, double col, double lon, double lat, double height) {
  return HorizontalOffset(lon, lat, CartesianOf({lon, lat, height}), ImageToGround(model, row, col, height).ground);
}

double Length(const Horizontal& h) { return std::hypot(h.east, h.north); }

// The horizontal residual in pixels: the image step whose ground step, by the model's own ground
// steps of one row and one column there, is the residual. A known point a few pixels outside the
// image is measured the same way, where the samples no longer reach to iterate on.
double ResidualPixels(const SensorModel& model, double row, double col, double lon, double lat, double height,
                      const Horizontal& residual) {
  const double dr = row + 1.0 <= model.rows - 0.5 ? 1.0 : -1.0;
  const double dc = col + 1.0 <= model.columns - 0.5 ? 1.0 : -1.0;
  const Vector3 here = ImageToGround(model, row, col, height).ground;
  const Horizontal alongRows = HorizontalOffset(lon, lat, here, ImageToGround(model, row + dr, col, height).ground);
  const Horizontal alongCols = HorizontalOffset(lon, lat, here, ImageToGround(model, row, col + dc, height).ground);
  // residual = -(a alongRows / dr + b alongCols / dc): the known point seen from the model's point.
  const double det = alongRows.east * alongCols.north - alongRows.north * alongCols.east;
  const double a = (residual.east * alongCols.north - residual.north * alongCols.east) / det;
  const double b = (alongRows.east * residual.north - alongRows.north * residual.east) / det;
  return std::hypot(a, b);
}

}  // namespace

LocatedPointFit FitLocatedPoint(const SensorModel& model, double row, double col, double lon, double lat,
                                std::optional<double> height) {
  LocatedPointFit fit{height.value_or(0.0), !height.has_value(), 0.0, 0.0};
  if (!height) {
    // The residual falls and then rises along the height (the line of sight passes the known point's
    // vertical once): golden-section search.
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double low = kLowestGroundHeight, high = kHighestGroundHeight;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = Length(Residual(model, row, col, lon, lat, a)), fb = Length(Residual(model, row, col, lon, lat, b));
    while (high - low > 1e-3) {
      if (fa <= fb) {
        high = b;
        b = a;
        fb = fa;
        a = high - ratio * (high - low);
        fa = Length(Residual(model, row, col, lon, lat, a));
      } else {
        low = a;
        a = b;
        fa = fb;
        b = low + ratio * (high - low);
        fb = Length(Residual(model, row, col, lon, lat, b));
      }
    }
    fit.height = 0.5 * (low + high);
  }
  const Horizontal residual = Residual(model, row, col, lon, lat, fit.height);
  fit.metres = Length(residual);
  fit.pixels = ResidualPixels(model, row, col, lon, lat, fit.height, residual);
  return fit;
}

}  // namespace geometry
