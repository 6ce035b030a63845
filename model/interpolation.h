// Orbit and attitude at a sample time by Lagrange interpolation of the ephemeris points and of the
// quaternion list (the quaternion polynomials and the angles are in model/attitude.h).
//
// Every operation is written out in the order the host's own model uses, so that the host gets the
// same doubles it would compute itself; model/CMakeLists.txt keeps the compiler from fusing them.
#ifndef PLEIADES_MODEL_INTERPOLATION_H
#define PLEIADES_MODEL_INTERPOLATION_H

#include <cstdint>

#include "tree/dim_data.h"

namespace pleiades {

// What is known of the times along a sample list. When they are all finite and never decrease, the
// interpolators find the nearest sample by bisection instead of a scan of the whole list, with the
// same result; the sample table learns it once per call for its 201 interpolations.
enum class SampleTimeOrder { kUnknown, kFiniteNonDecreasing };

// The denominators of the Lagrange weights over one window, which depend only on the window's sample
// times, not on the time interpolated at: a caller that interpolates again and again over the same
// list keeps them here, and an interpolation whose window is the one they were computed for takes
// them instead of computing them again (the same products, so the same doubles). The list must not
// change while they are kept.
// Samples in a full interpolation window; a list of fewer is interpolated over all of them.
inline constexpr int32_t kFullWindowSize = 8;

// Where the last search for a nearest sample ended: its time, and the first index whose time is at
// or after it (-1: no search yet). A later search over the same list in time order starts there.
struct SearchHint {
  double t = 0.0;
  int32_t boundary = -1;
};

struct LagrangeDenominators {
  const void* samples = nullptr;  // the list they belong to; null: none kept
  int32_t start = 0;              // the window's first sample and size
  int32_t size = 0;
  double values[kFullWindowSize] = {};
  const void* searchSamples = nullptr;  // the list of the search hint
  SearchHint search;
};

// In:  points or list (null or empty is in order).
// Result: kFiniteNonDecreasing when no time is NaN or infinite and none is below the one before it.
SampleTimeOrder TimeOrderOf(const DimEphemerisPoints* points) noexcept;
SampleTimeOrder TimeOrderOf(const DimQuaternionList* list) noexcept;

// In:  query->relTime, the time t (seconds from the reference time); points, the ephemeris samples
//      in time order (null or empty gives zeros).
// Out: query->posX, posY, posZ, velX, velY, velZ, interpolated over the up to 8 samples around the
//      sample nearest to t. A null query writes nothing. order: kUnknown, or TimeOrderOf(points).
//      kept: null, or the denominators kept from earlier interpolations over points.
// Result: false only when the interpolation window cannot be taken from the host heap; the six
//      values are then 0.0 and the caller must not use them.
[[nodiscard]] bool InterpolateEphemeris(DimEphemerisPoint* query, const DimEphemerisPoints* points,
                                        SampleTimeOrder order = SampleTimeOrder::kUnknown,
                                        LagrangeDenominators* kept = nullptr) noexcept;

// In:  t (seconds from the reference time); list, the listed quaternions in time order (null or
//      empty gives zeros).
// Out: q[0..3] = q0, q1, q2, q3 interpolated like the ephemeris. order: kUnknown, or TimeOrderOf(list).
//      kept: null, or the denominators kept from earlier interpolations over list.
// Result: false only when the interpolation window cannot be taken from the host heap; q is then
//      all 0.0 and the caller must not use it.
[[nodiscard]] bool InterpolateQuaternion(double t, const DimQuaternionList* list, double q[4],
                                         SampleTimeOrder order = SampleTimeOrder::kUnknown,
                                         LagrangeDenominators* kept = nullptr) noexcept;

// Two interpolations at once, as a sample table makes them: first.relTime, then second.relTime at or
// after it (times[0], then times[1]). Each has its own window from the host heap and gets exactly
// what InterpolateEphemeris (InterpolateQuaternion) gives it alone; the arithmetic of the two runs
// side by side. Result: false when a window cannot be taken; the values are then 0.0.
[[nodiscard]] bool InterpolateEphemerisPair(DimEphemerisPoint& first, DimEphemerisPoint& second,
                                            const DimEphemerisPoints* points, SampleTimeOrder order,
                                            LagrangeDenominators* kept) noexcept;
[[nodiscard]] bool InterpolateQuaternionPair(const double times[2], const DimQuaternionList* list, double first[4],
                                             double second[4], SampleTimeOrder order,
                                             LagrangeDenominators* kept) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_INTERPOLATION_H
