// Orbit and attitude at a sample time by Lagrange interpolation of the ephemeris points and of the
// quaternion list (the quaternion polynomials and the angles are in model/attitude.h).
//
// Every operation is written out in the order the host's own model uses, so that the host gets the
// same doubles it would compute itself; model/CMakeLists.txt keeps the compiler from fusing them.
#ifndef PLEIADES_MODEL_INTERPOLATION_H
#define PLEIADES_MODEL_INTERPOLATION_H

#include "tree/dim_data.h"

namespace pleiades {

// What is known of the times along a sample list. When they are all finite and never decrease, the
// interpolators find the nearest sample by bisection instead of a scan of the whole list, with the
// same result; the sample table learns it once per call for its 201 interpolations.
enum class SampleTimeOrder { kUnknown, kFiniteNonDecreasing };

// In:  points or list (null or empty is in order).
// Result: kFiniteNonDecreasing when no time is NaN or infinite and none is below the one before it.
SampleTimeOrder TimeOrderOf(const DimEphemerisPoints* points) noexcept;
SampleTimeOrder TimeOrderOf(const DimQuaternionList* list) noexcept;

// In:  query->relTime, the time t (seconds from the reference time); points, the ephemeris samples
//      in time order (null or empty gives zeros).
// Out: query->posX, posY, posZ, velX, velY, velZ, interpolated over the up to 8 samples around the
//      sample nearest to t. A null query writes nothing. order: kUnknown, or TimeOrderOf(points).
// Result: false only when the interpolation window cannot be taken from the host heap; the six
//      values are then 0.0 and the caller must not use them.
[[nodiscard]] bool InterpolateEphemeris(DimEphemerisPoint* query, const DimEphemerisPoints* points,
                                        SampleTimeOrder order = SampleTimeOrder::kUnknown) noexcept;

// In:  t (seconds from the reference time); list, the listed quaternions in time order (null or
//      empty gives zeros).
// Out: q[0..3] = q0, q1, q2, q3 interpolated like the ephemeris. order: kUnknown, or TimeOrderOf(list).
// Result: false only when the interpolation window cannot be taken from the host heap; q is then
//      all 0.0 and the caller must not use it.
[[nodiscard]] bool InterpolateQuaternion(double t, const DimQuaternionList* list, double q[4],
                                         SampleTimeOrder order = SampleTimeOrder::kUnknown) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_INTERPOLATION_H
