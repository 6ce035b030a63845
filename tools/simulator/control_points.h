// Ground control points of a simulated scene: exact pixels and the ground points its truth sees
// there, in the layout of measured control point files (one a line, blank-separated: a zero-padded
// id, ROW and COL in the document's numbering, X Y Z geocentric on WGS84 in metres).
#ifndef PLEIADES_SIMULATOR_CONTROL_POINTS_H
#define PLEIADES_SIMULATOR_CONTROL_POINTS_H

#include <string>
#include <vector>

#include "tools/simulator/scene.h"

namespace simulator {

struct ControlPoint {
  std::string id;           // "0001", "0002", ...
  double row = 0, col = 0;  // on quarter pixels, in the document's ROW/COL numbering
  Geodetic ground;          // where the scene's truth sees that pixel
  Vec3 earthFixed;          // the same, geocentric (metres)
};

// The heights of the points, above the scene's ground height. Real control points lie within a few
// hundred metres of each other; and the image shift that a pitch bias makes grows with the
// distance to the satellite (1.4e-3 of it per km of height at 700 km), so that a much wider spread
// would keep a shift from fitting a bias of some 10 m to a hundredth of a pixel.
inline constexpr double kControlPointHeights[4] = {-100.0, 0.0, 100.0, 200.0};

// kControlPointSide x kControlPointSide points evenly over the image (not on its edges), their
// heights taken in turn from kControlPointHeights.
inline constexpr int kControlPointSide = 5;
std::vector<ControlPoint> ControlPointsOf(const Scene& scene);

// One line a point: id, row and col with 4 decimals, X Y Z with 6 (a micrometre), blank-separated.
std::string WriteControlPointFile(const std::vector<ControlPoint>& points);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_CONTROL_POINTS_H
