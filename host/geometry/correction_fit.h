// The least-squares fit of an image-space correction (image_correction.h) on points whose model pixel
// and measured pixel are both known, such as ground control points. Pixels in the record's 0-based
// numbering, as the correction's.
#ifndef PLEIADES_HOST_GEOMETRY_CORRECTION_FIT_H
#define PLEIADES_HOST_GEOMETRY_CORRECTION_FIT_H

#include <span>

#include "host/geometry/geometry_error.h"
#include "host/geometry/image_correction.h"

namespace geometry {

// shift: a0 and b0 (2 parameters); affine: all six.
enum class CorrectionModel { kShift, kAffine };

struct CorrectionPoint {
  ImagePoint model;     // where the model projects the ground point
  ImagePoint measured;  // where the image shows it
};

struct CorrectionFit {
  ImageCorrection correction;
  // Each coefficient's standard error, in the same places (0 for those a shift leaves at 0):
  // sqrt(sigma^2 diag((A^T A)^-1)), A the design matrix of one axis.
  ImageCorrection standardErrors;
  int parameters = 0;        // 2 or 6
  int degreesOfFreedom = 0;  // the residuals (a row's and a col's of each point) less the parameters
  double sigma = 0.0;        // pixels: sqrt(the sum of the squared residuals / degreesOfFreedom)
};

// In: the points, the model. Out: the correction that minimises the sum over the points of the squared
// row and col differences between the measured pixel and the corrected model pixel, with its
// standard errors. Throws GeometryError when there are too few points to leave a degree of freedom
// (a shift needs 2, an affine correction 4) or, for an affine one, when they lie on one line.
CorrectionFit FitImageCorrection(std::span<const CorrectionPoint> points, CorrectionModel model);

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_CORRECTION_FIT_H
