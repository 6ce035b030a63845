/*
 * Lays a square grid of control points over a scene and writes them as text. Each pixel is chosen
 * and rounded first, and the ground point is computed from the rounded pixel, so that the two
 * belong together.
 */
#include "tools/simulator/control_points.h"

#include <cmath>
#include <cstdio>

#include "tools/simulator/number_text.h"

namespace simulator {
namespace {

// The middle of the k-th of kControlPointSide equal parts of the pixels 1 to count, on a quarter pixel.
double Along(int32_t count, int k) {
  // With count = 1001, k = 0 gives 101 and k = 4 gives 901, which leaves the edges free.
  const double at = 1.0 + (count - 1.0) * (k + 0.5) / kControlPointSide;
  return std::round(at * 4.0) / 4.0;
}

}  // namespace

std::vector<ControlPoint> ControlPointsOf(const Scene& scene) {
  std::vector<ControlPoint> points;
  for (int i = 0; i < kControlPointSide; ++i)
    for (int j = 0; j < kControlPointSide; ++j) {
      ControlPoint p;
      char id[16];
      std::snprintf(id, sizeof id, "%04d", static_cast<int>(points.size()) + 1);
      p.id = id;
      p.row = Along(scene.config.rows, i);
      p.col = Along(scene.config.columns, j);
      // With five points a row and four heights, each row starts one height further on, so a
      // column does not keep a single height.
      const double height = scene.config.groundHeight + kControlPointHeights[points.size() % 4];
      p.ground = GroundPointOfPixelAt(scene, p.row, p.col, height);
      p.earthFixed = EarthFixedFromGeodetic(p.ground);
      points.push_back(p);
    }
  return points;
}

std::string WriteControlPointFile(const std::vector<ControlPoint>& points) {
  std::string text;
  for (const ControlPoint& p : points)
    text += p.id + " " + FixedText(p.row, 4) + " " + FixedText(p.col, 4) + " " + FixedText(p.earthFixed.x, 6) + " " +
            FixedText(p.earthFixed.y, 6) + " " + FixedText(p.earthFixed.z, 6) + "\n";
  return text;
}

}  // namespace simulator
