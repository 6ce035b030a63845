/*
 * Samples the scene model on a regular grid of pixels at three heights and writes the points as
 * CSV text.
 */
#include "tools/simulator/truth.h"

#include "tools/simulator/number_text.h"

namespace simulator {

std::array<double, 3> TruthHeights(const Scene& scene) {
  const double h = scene.config.groundHeight;
  return {h - 500.0, h, h + 2000.0};
}

std::vector<TruthPoint> TruthGrid(const Scene& scene, int count) {
  const double rows = scene.config.rows, cols = scene.config.columns;
  const auto along = [count](double last, int k) {
    // The last node is returned exactly, free of rounding, and count 1 never divides by zero. For
    // 12000 rows and count 11, k = 1 gives 1 + 11999 / 10 = 1200.9.
    return k == count - 1 ? last : 1.0 + (last - 1.0) * k / (count - 1);
  };
  std::vector<TruthPoint> points;
  for (double height : TruthHeights(scene))
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j) {
        const double row = along(rows, i), col = along(cols, j);
        const Geodetic g = GroundPointOfPixelAt(scene, row, col, height);
        points.push_back({row, col, height, g.lonDeg, g.latDeg});
      }
  return points;
}

std::string WriteTruthCsv(const std::vector<TruthPoint>& points) {
  std::string text = "row,col,height,lon,lat\n";
  for (const TruthPoint& p : points) {
    for (double value : {p.row, p.col, p.height, p.lon, p.lat}) text += SignificantText(value, 17) + ",";
    // Overwrites the comma left after the fifth value.
    text.back() = '\n';
  }
  return text;
}

}  // namespace simulator
