// The two Lagrange interpolators: ephemeris points and listed quaternions.
#include "model/interpolation.h"

#include <array>

#include "model/lagrange_window.h"

namespace pleiades {

// Reduces the ephemeris to a count and a reader of relTime, so that one scan serves both list
// types. A null list or array holds no time that could break the order, so it counts as ordered.
// Equal neighbours pass too: 0, 10, 10 is in order, while 0, 10, 9 is not.
SampleTimeOrder TimeOrderOf(const DimEphemerisPoints* points) noexcept {
  if (points == nullptr || points->points == nullptr) return SampleTimeOrder::kFiniteNonDecreasing;
  return TimeOrderOfTimes(points->count, [points](int32_t i) { return points->points[i].relTime; });
}

SampleTimeOrder TimeOrderOf(const DimQuaternionList* list) noexcept {
  if (list == nullptr || list->items == nullptr) return SampleTimeOrder::kFiniteNonDecreasing;
  return TimeOrderOfTimes(list->count, [list](int32_t i) { return list->items[i].relTime; });
}

namespace {

// The position in this table is the value's index in every result array: 0 is posX, 3 is velX. It
// must stay in the member order of DimEphemerisPoint, because the pair version writes its results
// straight into the struct from posX on.
constexpr std::array<double DimEphemerisPoint::*, 6> kEphemerisFields = {
    &DimEphemerisPoint::posX, &DimEphemerisPoint::posY, &DimEphemerisPoint::posZ,
    &DimEphemerisPoint::velX, &DimEphemerisPoint::velY, &DimEphemerisPoint::velZ};
constexpr std::array<double DimQuaternion::*, 4> kQuaternionFields = {&DimQuaternion::q0, &DimQuaternion::q1,
                                                                      &DimQuaternion::q2, &DimQuaternion::q3};

}  // namespace

bool InterpolateEphemerisPair(DimEphemerisPoint& first, DimEphemerisPoint& second, const DimEphemerisPoints* points,
                              SampleTimeOrder order, LagrangeDenominators* kept) noexcept {
  const DimEphemerisPoint* samples = points != nullptr ? points->points : nullptr;
  const int32_t count = points != nullptr ? points->count : 0;
  // The times are copied out first, as both points are input and output at once; relTime itself
  // lies before the values written.
  const double times[2] = {first.relTime, second.relTime};
  // The six values follow one another from posX on: the pair writes them in place.
  static_assert(kValuesFollowTime<DimEphemerisPoint>);
  double* const results[2] = {&first.posX, &second.posX};
  return LagrangeInterpolatePair(times, samples, count, kEphemerisFields, results, order, kept);
}

bool InterpolateQuaternionPair(const double times[2], const DimQuaternionList* list, double first[4], double second[4],
                               SampleTimeOrder order, LagrangeDenominators* kept) noexcept {
  const DimQuaternion* samples = list != nullptr ? list->items : nullptr;
  const int32_t count = list != nullptr ? list->count : 0;
  // The caller's arrays are written directly, so each needs room for four doubles in the order of
  // kQuaternionFields.
  double* const results[2] = {first, second};
  return LagrangeInterpolatePair(times, samples, count, kQuaternionFields, results, order, kept);
}

bool InterpolateEphemeris(DimEphemerisPoint* query, const DimEphemerisPoints* points, SampleTimeOrder order,
                          LagrangeDenominators* kept) noexcept {
  // No query means nothing to compute, which is no failure: false stays reserved for a window that
  // could not be taken.
  if (query == nullptr) return true;
  const DimEphemerisPoint* samples = points != nullptr ? points->points : nullptr;
  const int32_t count = points != nullptr ? points->count : 0;
  std::array<double, 6> values{};
  const bool interpolated = LagrangeInterpolate(query->relTime, samples, count, kEphemerisFields, values, order, kept);
  // Copied whatever the outcome, so after a failure the query holds zeros instead of its earlier
  // values; relTime is kept.
  for (std::size_t v = 0; v < kEphemerisFields.size(); ++v) query->*kEphemerisFields[v] = values[v];
  return interpolated;
}

bool InterpolateQuaternion(double t, const DimQuaternionList* list, double q[4], SampleTimeOrder order,
                           LagrangeDenominators* kept) noexcept {
  const DimQuaternion* samples = list != nullptr ? list->items : nullptr;
  const int32_t count = list != nullptr ? list->count : 0;
  std::array<double, 4> values{};
  const bool interpolated = LagrangeInterpolate(t, samples, count, kQuaternionFields, values, order, kept);
  // The four components are interpolated independently and stored as they come, so q need not have
  // unit length.
  for (std::size_t v = 0; v < kQuaternionFields.size(); ++v) q[v] = values[v];
  return interpolated;
}

}  // namespace pleiades
