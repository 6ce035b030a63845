// The truth of a simulated scene: the model's exact ground points of a grid of pixels at a few
// heights, written beside the scene as CSV.
#ifndef PLEIADES_SIMULATOR_TRUTH_H
#define PLEIADES_SIMULATOR_TRUTH_H

#include <array>
#include <string>
#include <vector>

#include "tools/simulator/scene.h"

namespace simulator {

// Pixel (row, col) in the document's ROW/COL numbering (1 at the centre of the first pixel),
// height in metres above the ellipsoid, lon/lat geodetic degrees (WGS84).
struct TruthPoint {
  double row = 0, col = 0, height = 0, lon = 0, lat = 0;
};

// The heights of the truth: 500 m below, at and 2000 m above the scene's ground height.
std::array<double, 3> TruthHeights(const Scene& scene);
// `count` x `count` pixels evenly over the whole image, corners included (rows and columns from
// 1 to the last, possibly fractional between), at each of the truth heights: height first, then
// row, then column.
std::vector<TruthPoint> TruthGrid(const Scene& scene, int count = 11);
// "row,col,height,lon,lat" and one line a point, every number with 17 significant digits.
std::string WriteTruthCsv(const std::vector<TruthPoint>& points);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_TRUTH_H
