// How well the model re-locates a point whose image and ground positions are both known, such as a
// document's frame vertex.
#ifndef PLEIADES_HOST_GEOMETRY_LOCATED_POINT_H
#define PLEIADES_HOST_GEOMETRY_LOCATED_POINT_H

#include <optional>

#include "host/geometry/heights.h"
#include "host/geometry/sensor_model.h"

namespace geometry {

struct LocatedPointFit {
  double height;      // the height used: the one given, else the one that fits best
  bool heightFitted;  // the height was fitted
  double metres;      // horizontal distance between the model's ground point and the known one
  double pixels;      // distance between the model's image point and the known one
};

// Where a ground point at a known point's height lies from it, in the known point's local east and
// north, metres.
struct Horizontal {
  double east, north;
};

// In: the known point (degrees) and its Earth-fixed position, a ground point at the same height.
// Out: the ground point's offset from the known one.
Horizontal HorizontalOffset(double lon, double lat, const Vector3& known, const Vector3& ground) noexcept;

// In: a model, the point's 0-based row and col, its lon and lat (degrees), and its height above the
// ellipsoid when known. Out: the residuals at that height; without one, at the height in
// kLowestGroundHeight .. kHighestGroundHeight (heights.h) where the horizontal residual is smallest (to 1 mm).
// Throws GeometryError when the model cannot locate the point.
LocatedPointFit FitLocatedPoint(const SensorModel& model, double row, double col, double lon, double lat,
                                std::optional<double> height);

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_LOCATED_POINT_H
