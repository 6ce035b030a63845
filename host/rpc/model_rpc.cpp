/*
 * Samples a sensor model over a lattice of image points and heights, fits an RPC to the samples
 * and measures how far the two disagree. FitModelRpc drives it: Grid locates the fit points, their
 * ground extent and the image's size give the RPC's offsets and scales, and FitRpc00b then fills
 * in the four functions. Residuals runs the finished RPC over the fit grid and over a second one
 * it was not fitted to. The order matters, since fitting and evaluating both normalise with the
 * offsets and scales already in the RPC.
 */
#include "host/rpc/model_rpc.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/geometry/ellipsoid.h"
#include "host/geometry/geometry_error.h"

namespace rpc {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// One point of a grid: the model's pixel, the refined pixel, the height and the model's ground point.
struct GridPoint {
  double modelRow, modelCol, row, col, height, lon, lat;
};

// In: a model, the correction, the heights, and how many points along each image axis and heights
// the grid has, with where the first lies within a step (0: on the edge; 0.5: the cells' middles).
// Out: the points, each located by the model. Throws GeometryError when one cannot be located.
std::vector<GridPoint> Grid(const geometry::SensorModel& model, const ModelRpcRequest& request, int side, int heights,
                            double first) {
  std::vector<GridPoint> points;
  points.reserve(static_cast<size_t>(side) * side * heights);
  // The steps come from the fit grid's constants, not from side and heights, so the check grid
  // keeps the same cells and only starts half a step in. With 28 rows the step is 28 / 14 = 2: the
  // fit rows are -0.5, 1.5 .. 27.5, the check rows (first = 0.5) 0.5, 2.5 .. 26.5.
  const double rowStep = model.rows / (kFitSide - 1.0), colStep = model.columns / (kFitSide - 1.0);
  const double heightStep = (request.highHeight - request.lowHeight) / (kFitHeights - 1.0);
  std::vector<std::array<double, 2>> image;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) image.push_back({-0.5 + (i + first) * rowStep, -0.5 + (j + first) * colStep});
  }
  for (int k = 0; k < heights; ++k) {
    const double height = request.lowHeight + (k + first) * heightStep;
    const std::vector<geometry::BatchGround> ground = geometry::ImageToGroundBatch(model, image, height);
    for (size_t p = 0; p < image.size(); ++p) {
      const auto [row, col] = image[p];
      if (!ground[p].ok) {
        // The single call says why.
        (void)geometry::ImageToGround(model, row, col, height);
        throw geometry::GeometryError("the model cannot locate row " + std::to_string(row) + ", col " +
                                      std::to_string(col) + " at " + std::to_string(height) + " m");
      }
      // The model is asked at its own pixel, but the fit and the residuals use the refined one:
      // that is how the RPC takes up the correction.
      const geometry::ImagePoint refined = request.correction.Apply({row, col});
      points.push_back({row, col, refined.row, refined.col, height, ground[p].lon, ground[p].lat});
    }
  }
  return points;
}

// The north and east parts (metres) of the step from a to b, at a's place.
std::array<double, 2> NorthEast(double lonA, double latA, double lonB, double latB, double height) {
  // Both ends are taken to Earth-centred coordinates at one height and their difference is
  // projected on the unit east and north vectors at a. The up part is dropped, which leaves a
  // horizontal error.
  const geometry::Vector3 a = geometry::CartesianOf({lonA, latA, height});
  const geometry::Vector3 b = geometry::CartesianOf({lonB, latB, height});
  const geometry::Vector3 d = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double sinLon = std::sin(lonA * kDegree), cosLon = std::cos(lonA * kDegree);
  const double sinLat = std::sin(latA * kDegree), cosLat = std::cos(latA * kDegree);
  const double east = -sinLon * d[0] + cosLon * d[1];
  const double north = -sinLat * cosLon * d[0] - sinLat * sinLon * d[1] + cosLat * d[2];
  return {north, east};
}

GridResiduals Residuals(const Rpc00b& rpc, const std::vector<GridPoint>& points) {
  GridResiduals r;
  r.points = static_cast<int>(points.size());
  double lines = 0.0, samples = 0.0, metres = 0.0;
  for (const GridPoint& p : points) {
    const auto [line, sample] = GroundToImage(rpc, p.lon, p.lat, p.height);
    const double dl = line - p.row, ds = sample - p.col;
    r.worstLine = std::max(r.worstLine, std::fabs(dl));
    r.worstSample = std::max(r.worstSample, std::fabs(ds));
    r.worstPixels = std::max(r.worstPixels, std::hypot(dl, ds));
    lines += dl * dl;
    samples += ds * ds;
    // The means keep their signs: errors of +1 and -1 give a mean of 0 and an rms of 1, while a
    // shift common to the points shows in both.
    r.meanLine += dl;
    r.meanSample += ds;
    // Starts from the refined pixel, not from the line and sample just computed, so the errors of
    // the two directions stay apart.
    const auto [lon, lat] = ImageToGround(rpc, p.row, p.col, p.height);
    const auto [north, east] = NorthEast(p.lon, p.lat, lon, lat, p.height);
    const double distance = std::hypot(north, east);
    r.worstMetres = std::max(r.worstMetres, distance);
    metres += distance * distance;
    r.meanNorthMetres += north;
    r.meanEastMetres += east;
  }
  // Without points this divides by 1 instead of 0, and the figures stay 0.
  const double n = std::max(1, r.points);
  r.rmsLine = std::sqrt(lines / n);
  r.rmsSample = std::sqrt(samples / n);
  r.rmsPixels = std::sqrt((lines + samples) / n);
  r.rmsMetres = std::sqrt(metres / n);
  r.meanLine /= n;
  r.meanSample /= n;
  r.meanNorthMetres /= n;
  r.meanEastMetres /= n;
  return r;
}

double GroundDistance(const geometry::Vector3& a, const geometry::Vector3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

}  // namespace

ModelRpc FitModelRpc(const geometry::SensorModel& model, const ModelRpcRequest& request) {
  // Equal heights are refused too: heightScale would be 0, and normalising a height divides by it.
  if (!std::isfinite(request.lowHeight) || !std::isfinite(request.highHeight) ||
      !(request.lowHeight < request.highHeight)) {
    throw std::invalid_argument("the RPC's heights must be an increasing range of finite numbers");
  }
  if (model.rows < 1 || model.columns < 1) throw std::invalid_argument("the model has no image");
  if (!request.correction.Invertible()) {
    throw geometry::GeometryError("the image correction cannot be inverted: it folds the image or is no number");
  }
  ModelRpc out;
  out.rows = model.rows;
  out.columns = model.columns;
  out.lowHeight = request.lowHeight;
  out.highHeight = request.highHeight;
  const std::vector<GridPoint> fitGrid = Grid(model, request, kFitSide, kFitHeights, 0.0);

  Rpc00b& rpc = out.rpc;
  // Seeded from a real point, since the fields' initial 0 would otherwise count as a longitude and
  // a latitude of the extent.
  out.minLon = out.maxLon = fitGrid.front().lon;
  out.minLat = out.maxLat = fitGrid.front().lat;
  for (const GridPoint& p : fitGrid) {
    out.minLon = std::min(out.minLon, p.lon);
    out.maxLon = std::max(out.maxLon, p.lon);
    out.minLat = std::min(out.minLat, p.lat);
    out.maxLat = std::max(out.maxLat, p.lat);
  }
  rpc.lonOff = 0.5 * (out.minLon + out.maxLon);
  rpc.lonScale = 0.5 * (out.maxLon - out.minLon);
  rpc.latOff = 0.5 * (out.minLat + out.maxLat);
  rpc.latScale = 0.5 * (out.maxLat - out.minLat);
  rpc.heightOff = 0.5 * (request.lowHeight + request.highHeight);
  rpc.heightScale = 0.5 * (request.highHeight - request.lowHeight);
  // The image from the outer edge of its first pixel to that of its last, -1 .. 1.
  rpc.lineOff = 0.5 * (model.rows - 1.0);
  // With 28 rows lineOff is 13.5 and lineScale 14, so line -0.5 becomes -1 and 27.5 becomes 1.
  // Both come from the model's size, so a correction can carry a point past that range.
  rpc.lineScale = 0.5 * model.rows;
  rpc.sampOff = 0.5 * (model.columns - 1.0);
  rpc.sampScale = 0.5 * model.columns;

  std::vector<RpcPoint> points;
  points.reserve(fitGrid.size());
  for (const GridPoint& p : fitGrid) points.push_back({p.row, p.col, p.height, p.lon, p.lat});
  out.fits = FitRpc00b(rpc, points, request.damping);
  out.fit = Residuals(rpc, fitGrid);
  out.check = Residuals(rpc, Grid(model, request, kFitSide - 1, kFitHeights - 1, 0.5));

  const double midRow = 0.5 * (model.rows - 1.0), midCol = 0.5 * (model.columns - 1.0);
  const double nextRow = midRow + (model.rows > 1 ? 1.0 : -1.0), nextCol = midCol + (model.columns > 1 ? 1.0 : -1.0);
  const double height = rpc.heightOff;
  const geometry::Vector3 centre = geometry::ImageToGround(model, midRow, midCol, height).ground;
  // One pixel's step from the centre, in the model's own pixels, without the correction.
  out.metresPerRow = GroundDistance(centre, geometry::ImageToGround(model, nextRow, midCol, height).ground);
  out.metresPerCol = GroundDistance(centre, geometry::ImageToGround(model, midRow, nextCol, height).ground);
  return out;
}

}  // namespace rpc
