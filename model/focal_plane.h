// The camera part of the generic parameters: focal length, pixel size, the pixel-to-focal-plane
// transform and the look-angle correction.
#ifndef PLEIADES_MODEL_FOCAL_PLANE_H
#define PLEIADES_MODEL_FOCAL_PLANE_H

#include <cstdint>

#include "tree/dim_data.h"

namespace pleiades {

inline constexpr int32_t kLookAngleCoeffCount = 7;

struct FocalLengthAndPixelSize {
  double focalLength;
  double pixelSize;
};

// In:  instrument; imagingMode of the scene source (may be null).
// Result: a focal length below 100 (metres in the document) and the detector width, each × 1000.0;
//      otherwise the constant camera: 12900.0 with a pixel size of 0.013 for the imaging mode "P"
//      exactly (case respected), else 0.052.
FocalLengthAndPixelSize FocalLengthRule(const DimInstrumentConfiguration& instrument,
                                        const ZkChar* imagingMode) noexcept;

// In:  instrument; profile of the document (may be null).
// Result: null when the focal-length rule has what it needs; else the message that says what is
//      missing. A focal length below 100 is scaled with the detector size, which must be there; the
//      constant camera reads no detector size. A Pleiades Neo document must give its focal length:
//      without one the rule would give it the constant camera, which is the Pleiades one. A value
//      the document does not give is NaN.
const ZkChar* MissingCameraValue(const DimInstrumentConfiguration& instrument, const ZkChar* profile) noexcept;

// In:  pixelSize, columns and rows of the record.
// Out: transform[0..5] = pixelSize, 0, (−pixelSize) × (columns − 1) / 2, 0, −pixelSize,
//      pixelSize × (rows − 1) / 2, in that operand order.
void PixelToFocalPlane(double pixelSize, int32_t columns, int32_t rows, double transform[6]) noexcept;

// In:  transform (as above), focalLength of the record, lookAngle (the first look-angle polynomial).
// Out: coefficients[0..6] = 1, −f(X0 − X1·T2/T0), 1 − f·X1/T0, 0, f(Y0 − Y1·T2/T0), f·Y1/T0, 0.
//      Both rows use the column terms T0 and T2.
void LookAngleCoefficients(const double transform[6], double focalLength, const DimLookAnglePolynomial& lookAngle,
                           double coefficients[kLookAngleCoeffCount]) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_FOCAL_PLANE_H
