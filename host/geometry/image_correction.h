// An image-space correction of a sensor model: the bias compensation that users of RPC models
// exchange, fitted on ground control points (pleiades-host refine).
//
// Pixel convention: the record's own 0-based numbers, (0, 0) at the CENTRE of the first pixel (a
// document's ROW/COL less its pixel origin), for both sides. Apply takes the model's pixel (where
// the model projects a ground point) to the refined one (where the image shows it):
//   row' = row + a0 + a1 row + a2 col,   col' = col + b0 + b1 row + b2 col.
// A shift has a1 = a2 = b1 = b2 = 0. Invert is Apply's exact inverse.
#ifndef PLEIADES_HOST_GEOMETRY_IMAGE_CORRECTION_H
#define PLEIADES_HOST_GEOMETRY_IMAGE_CORRECTION_H

#include <cmath>

namespace geometry {

struct ImagePoint {
  double row, col;
};

struct ImageCorrection {
  double a0 = 0.0, a1 = 0.0, a2 = 0.0;  // of the row
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;  // of the col

  // True when it changes nothing (no refinement).
  bool Identity() const noexcept { return a0 == 0.0 && a1 == 0.0 && a2 == 0.0 && b0 == 0.0 && b1 == 0.0 && b2 == 0.0; }

  // In: the model's pixel. Out: the refined pixel.
  ImagePoint Apply(ImagePoint model) const noexcept {
    return {model.row + a0 + a1 * model.row + a2 * model.col, model.col + b0 + b1 * model.row + b2 * model.col};
  }

  // True when every coefficient is finite and Apply keeps the image's orientation (its linear part's
  // determinant is positive), so that Invert has an answer.
  bool Invertible() const noexcept {
    return std::isfinite(a0) && std::isfinite(a1) && std::isfinite(a2) && std::isfinite(b0) && std::isfinite(b1) &&
           std::isfinite(b2) && Determinant() > 0.0;
  }

  // In: a refined pixel. Out: the model's pixel that Apply takes there (NaN when not Invertible).
  ImagePoint Invert(ImagePoint refined) const noexcept {
    const double det = Determinant();
    if (!(det > 0.0)) return {NAN, NAN};
    const double r = refined.row - a0, c = refined.col - b0;
    return {((1.0 + b2) * r - a2 * c) / det, ((1.0 + a1) * c - b1 * r) / det};
  }

 private:
  double Determinant() const noexcept { return (1.0 + a1) * (1.0 + b2) - a2 * b1; }
};

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_IMAGE_CORRECTION_H
