// An image-space correction of the sensor model, the bias compensation RPC users exchange: the
// model's pixel (row, col) goes to the refined pixel
//   row' = row + a0 + a1 row + a2 col,   col' = col + b0 + b1 row + b2 col,
// both in the record's 0-based numbering (host/geometry/sensor_model.h), so that ground to image
// through the refined model is Apply(GroundToImage(...)) and image to ground is
// ImageToGround(Inverse(...)). A shift is a0 and b0 alone; the identity is all zero.
#ifndef PLEIADES_HOST_GEOMETRY_IMAGE_CORRECTION_H
#define PLEIADES_HOST_GEOMETRY_IMAGE_CORRECTION_H

#include <array>
#include <cmath>
#include <string>

#include "host/geometry/geometry_error.h"

namespace geometry {

struct ImageCorrection {
  double a0 = 0.0, a1 = 0.0, a2 = 0.0;  // of the row
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;  // of the col

  bool Identity() const noexcept { return a0 == 0.0 && a1 == 0.0 && a2 == 0.0 && b0 == 0.0 && b1 == 0.0 && b2 == 0.0; }

  // In: the model's 0-based row and col. Out: the refined {row, col}.
  std::array<double, 2> Apply(double row, double col) const noexcept {
    return {row + a0 + a1 * row + a2 * col, col + b0 + b1 * row + b2 * col};
  }

  // The determinant of the linear part; the correction is invertible when it is not 0.
  double Determinant() const noexcept { return (1.0 + a1) * (1.0 + b2) - a2 * b1; }

  // In: a refined 0-based row and col. Out: the model's {row, col} that Apply takes there: the 2 x 2
  // linear part solved exactly (Cramer's rule), so that Apply(Inverse(p)) is p to rounding. Throws
  // GeometryError when the correction folds the image (a determinant that is not positive: no
  // refinement of a real scene comes near, since its terms are of the order of 1e-4).
  std::array<double, 2> Inverse(double row, double col) const {
    const double det = Determinant();
    if (!(det > 0.0) || !std::isfinite(det))
      throw GeometryError("the image correction cannot be inverted: it folds the image (determinant " +
                          std::to_string(det) + ")");
    const double r = row - a0, c = col - b0;
    return {((1.0 + b2) * r - a2 * c) / det, ((1.0 + a1) * c - b1 * r) / det};
  }
};

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_IMAGE_CORRECTION_H
