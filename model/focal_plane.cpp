// The camera part of the generic parameters, in the host's order of operations.
#include "model/focal_plane.h"

#include <cmath>

#include "core/sensor_profile.h"

namespace pleiades {

namespace {

// A document gives the focal length and the detector size in metres, and the host wants millimetres.
// A focal length of 100 or more is no length in metres that a satellite camera has: such a document
// gets the constant camera instead.
constexpr double kLargestFocalLengthInMetres = 100.0;
constexpr double kMillimetresPerMetre = 1000.0;

// The constant camera, in millimetres: a focal length of 12.9 m, with 13 µm panchromatic pixels and
// multispectral ones four times as wide.
constexpr double kConstantFocalLength = 12900.0;
constexpr double kPanchromaticPixelSize = 0.013;
constexpr double kMultispectralPixelSize = 0.052;

bool IsScaledFocalLength(double focalLength) { return focalLength < kLargestFocalLengthInMetres; }

}  // namespace

FocalLengthAndPixelSize FocalLengthRule(const DimInstrumentConfiguration& instrument,
                                        const ZkChar* imagingMode) noexcept {
  if (IsScaledFocalLength(instrument.focalLength)) {
    return {instrument.focalLength * kMillimetresPerMetre, instrument.detectorSizeX * kMillimetresPerMetre};
  }
  const bool panchromatic = imagingMode != nullptr && zktxt_Text_strcmp(imagingMode, u"P") == 0;
  return {kConstantFocalLength, panchromatic ? kPanchromaticPixelSize : kMultispectralPixelSize};
}

const ZkChar* MissingCameraValue(const DimInstrumentConfiguration& instrument, const ZkChar* profile) noexcept {
  // A tree holds the profile exactly as one of the two (core/sensor_profile.h).
  const bool pleiadesNeo = ParseSensorProfile(profile, ProfileCase::kRespected) == SensorProfile::kPleiadesNeo;
  if (pleiadesNeo && std::isnan(instrument.focalLength)) return u"Instrument focal length is missing.";
  // Only the scaled branch reads the detector size; the constant camera has its own pixel sizes.
  if (IsScaledFocalLength(instrument.focalLength) && std::isnan(instrument.detectorSizeX)) {
    return u"Instrument detector size is missing.";
  }
  return nullptr;
}

void PixelToFocalPlane(double pixelSize, int32_t columns, int32_t rows, double transform[6]) noexcept {
  transform[0] = pixelSize;
  transform[1] = 0.0;
  transform[2] = ((-pixelSize) * (static_cast<double>(columns) - 1.0)) / 2.0;
  transform[3] = 0.0;
  transform[4] = -pixelSize;
  transform[5] = (pixelSize * (static_cast<double>(rows) - 1.0)) / 2.0;
}

void LookAngleCoefficients(const double transform[6], double focalLength, const DimLookAnglePolynomial& lookAngle,
                           double coefficients[kLookAngleCoeffCount]) noexcept {
  const double t0 = transform[0];
  const double t2 = transform[2];
  const double f = focalLength;
  for (int32_t i = 0; i < kLookAngleCoeffCount; ++i) coefficients[i] = 0.0;
  coefficients[0] = 1.0;
  coefficients[1] = (-f) * (lookAngle.xCoeff0 - (lookAngle.xCoeff1 * t2) / t0);
  coefficients[2] = 1.0 - (f * lookAngle.xCoeff1) / t0;
  coefficients[4] = f * (lookAngle.yCoeff0 - (lookAngle.yCoeff1 * t2) / t0);
  coefficients[5] = (f * lookAngle.yCoeff1) / t0;
}

}  // namespace pleiades
