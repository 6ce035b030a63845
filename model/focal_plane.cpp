// The camera part of the generic parameters, in the host's order of operations.
#include "model/focal_plane.h"

#include <cmath>

#include "core/sensor_profile.h"

namespace pleiades {

FocalLengthAndPixelSize FocalLengthRule(const DimInstrumentConfiguration& instrument,
                                        const ZkChar* imagingMode) noexcept {
  if (instrument.focalLength < 100.0) {
    return {instrument.focalLength * 1000.0, instrument.detectorSizeX * 1000.0};
  }
  const bool panchromatic = imagingMode != nullptr && zktxt_Text_strcmp(imagingMode, u"P") == 0;
  return {12900.0, panchromatic ? 0.013 : 0.052};
}

const ZkChar* MissingCameraValue(const DimInstrumentConfiguration& instrument, const ZkChar* profile) noexcept {
  // A tree holds the profile exactly as one of the two (core/sensor_profile.h).
  const bool pleiadesNeo = ParseSensorProfile(profile, ProfileCase::kRespected) == SensorProfile::kPleiadesNeo;
  if (pleiadesNeo && std::isnan(instrument.focalLength)) return u"Instrument focal length is missing.";
  const bool scaled = instrument.focalLength < 100.0;
  if ((pleiadesNeo || scaled) && std::isnan(instrument.detectorSizeX)) return u"Instrument detector size is missing.";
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
