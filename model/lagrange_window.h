// The Lagrange interpolation that the ephemeris and the quaternion list share: the window of up to
// 8 samples around the nearest one, copied to the host heap, and the weighted sum over it.
#ifndef PLEIADES_MODEL_LAGRANGE_WINDOW_H
#define PLEIADES_MODEL_LAGRANGE_WINDOW_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "model/interpolation.h"
#include "model/lagrange_kernel.h"
#include "platform/host_toolkit.h"

namespace pleiades {

// One sample copied into the window: its time and its N values.
template <std::size_t N>
struct WindowSample {
  double relTime;
  std::array<double, N> values;
};

// The window's samples, taken zero-filled from the host heap and given back when it goes out of scope.
template <std::size_t N>
class InterpolationWindow {
 public:
  explicit InterpolationWindow(int32_t size) noexcept
      : size_(size),
        samples_(
            static_cast<WindowSample<N>*>(zkmsc_HeapCalloc(static_cast<std::size_t>(size), sizeof(WindowSample<N>)))) {}
  ~InterpolationWindow() { zkmsc_HeapFree(samples_); }
  InterpolationWindow(const InterpolationWindow&) = delete;
  InterpolationWindow& operator=(const InterpolationWindow&) = delete;

  // An empty window needs no block, whatever the heap gives for zero elements.
  bool Allocated() const noexcept { return samples_ != nullptr || size_ == 0; }
  int32_t Size() const noexcept { return size_; }
  WindowSample<N>& operator[](int32_t i) noexcept { return samples_[i]; }
  const WindowSample<N>& operator[](int32_t i) const noexcept { return samples_[i]; }

 private:
  int32_t size_;
  WindowSample<N>* samples_;
};

// In:  t; count samples, relTimeOf(i) giving the time of sample i (list order, any time order).
// Result: the index of the sample nearest to t. The lowest index wins among equally near samples,
//      a NaN distance never wins, and 0 stays when no sample is nearer than 1e8 seconds.
template <typename RelTimeOf>
int32_t NearestSampleIndex(double t, int32_t count, RelTimeOf relTimeOf) noexcept {
  double bestDistance = 1e8;
  int32_t nearest = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double distance = std::fabs(relTimeOf(i) - t);
    if (distance < bestDistance) {
      bestDistance = distance;
      nearest = i;
    }
  }
  return nearest;
}

// In:  count samples, relTimeOf(i) giving the time of sample i.
// Result: kFiniteNonDecreasing when every time is finite and none is below the one before it.
template <typename RelTimeOf>
SampleTimeOrder TimeOrderOfTimes(int32_t count, RelTimeOf relTimeOf) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(relTimeOf(i)) || (i > 0 && relTimeOf(i) < relTimeOf(i - 1))) return SampleTimeOrder::kUnknown;
  }
  return SampleTimeOrder::kFiniteNonDecreasing;
}

// In:  a finite t; count samples whose times relTimeOf(i) are finite and never decrease; hint, null
//      or what the previous search over the same samples left.
// Result: what NearestSampleIndex gives, found by bisection. Rounding keeps the computed distance
//      |time − t| non-increasing up to the first time >= t and non-decreasing from there, so the
//      nearest sample is the last one before that boundary or the boundary itself; among samples
//      before it whose rounded distance ties, the scan keeps the lowest index, and so does this.
//      A t at or after the hint's starts from the hint's boundary (no earlier index can be the
//      boundary) and steps on a few samples before it bisects, since the sample table asks for
//      201 times in increasing order, most of them within one interval of the samples.
// Out: *hint, this search's t and boundary.
template <typename RelTimeOf>
int32_t NearestSampleIndexInTimeOrder(double t, int32_t count, RelTimeOf relTimeOf,
                                      SearchHint* hint = nullptr) noexcept {
  // First index whose time is >= t (count when none).
  int32_t low = 0;
  int32_t high = count;
  if (hint != nullptr && hint->boundary >= 0 && hint->boundary <= count && t >= hint->t) {
    low = hint->boundary;
    for (int32_t steps = 0; steps < 4 && low < count && relTimeOf(low) < t; ++steps) ++low;
    // Every time before low is below t; a time at low that is not is the boundary itself. Otherwise
    // the boundary is looked for in steps that double (a list much denser than the sample times),
    // and bisected in the last of them.
    if (low < count && !(relTimeOf(low) < t)) {
      high = low;
    } else {
      for (int32_t stride = 8; low < count; stride *= 2) {
        const int32_t probe = count - low > stride ? low + stride : count;
        if (probe == count || !(relTimeOf(probe) < t)) {
          high = probe;
          break;
        }
        low = probe + 1;
      }
    }
  }
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (relTimeOf(middle) < t) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const int32_t boundary = low;
  if (hint != nullptr) *hint = SearchHint{t, boundary};

  double bestDistance = 1e8;
  int32_t nearest = 0;
  if (boundary > 0) {
    const double distance = std::fabs(relTimeOf(boundary - 1) - t);
    if (distance < bestDistance) {
      // The lowest index before the boundary with this same distance: mostly the last one.
      low = boundary - 1;
      if (low > 0 && !(std::fabs(relTimeOf(low - 1) - t) > distance)) {
        low = 0;
        high = boundary - 1;
        while (low < high) {
          const int32_t middle = low + (high - low) / 2;
          if (std::fabs(relTimeOf(middle) - t) > distance) {
            low = middle + 1;
          } else {
            high = middle;
          }
        }
      }
      bestDistance = distance;
      nearest = low;
    }
  }
  if (boundary < count && std::fabs(relTimeOf(boundary) - t) < bestDistance) nearest = boundary;
  return nearest;
}

// In:  the nearest index, the list's count n and the window size m (m <= n).
// Result: the first sample of the window: m / 2 before the nearest one, kept inside 0 .. n − m.
inline int32_t WindowStart(int32_t nearest, int32_t count, int32_t size) noexcept {
  int32_t start = nearest - size / 2;
  if (start < 0) {
    start = 0;
  } else if (start >= count - size) {
    start = count - size;
  }
  return start;
}

// The search hint kept with the denominators for samples, started afresh for another list; null
// without kept.
inline SearchHint* HintOver(LagrangeDenominators* kept, const void* samples) noexcept {
  if (kept == nullptr) return nullptr;
  if (kept->searchSamples != samples) {
    kept->searchSamples = samples;
    kept->search = SearchHint{};
  }
  return &kept->search;
}

// The window's samples[start + i] copied in, and the weighted sum over them: results[v] = the sum
// over i, in ascending i, of weight_i × window[i].values[v]. Size is an int32_t, or a compile-time
// constant for the full window, whose loops the compiler then lays out in full; the operations and
// their order are the same either way. kept: as in LagrangeInterpolate.
template <typename Sample, std::size_t N, typename Size>
void WeighWindow(double t, const Sample* samples, int32_t start, Size size,
                 const std::array<double Sample::*, N>& fields, InterpolationWindow<N>& window,
                 LagrangeDenominators* kept, std::array<double, N>& results) noexcept {
  std::array<double, kFullWindowSize> times{};
  for (int32_t i = 0; i < size; ++i) {
    const Sample& sample = samples[start + i];
    window[i].relTime = sample.relTime;
    for (std::size_t v = 0; v < N; ++v) window[i].values[v] = sample.*fields[v];
    times[static_cast<std::size_t>(i)] = window[i].relTime;
  }

  const bool reuse = kept != nullptr && kept->samples == samples && kept->start == start && kept->size == size;
  std::array<double, kFullWindowSize> denominators{};
  if (reuse) {
    std::copy(kept->values, kept->values + kFullWindowSize, denominators.begin());
  } else {
    denominators.fill(1.0);
    for (int32_t j = 0; j < size; ++j) {
      for (int32_t i = 0; i < size; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        denominators[at] = denominators[at] * (i == j ? 1.0 : times[at] - times[static_cast<std::size_t>(j)]);
      }
    }
    if (kept != nullptr) {
      kept->samples = samples;
      kept->start = start;
      kept->size = size;
      std::copy(denominators.begin(), denominators.end(), kept->values);
    }
  }
  std::array<double, kFullWindowSize> numerators{};
  numerators.fill(1.0);
  for (int32_t j = 0; j < size; ++j) {
    const double factor = t - times[static_cast<std::size_t>(j)];
    for (int32_t i = 0; i < size; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      numerators[at] = numerators[at] * (i == j ? 1.0 : factor);
    }
  }

  for (int32_t i = 0; i < size; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const double weight = denominators[at] == 0.0 ? 1.0 / static_cast<double>(size) : numerators[at] / denominators[at];
    for (std::size_t v = 0; v < N; ++v) results[v] = results[v] + weight * window[i].values[v];
  }
}

// Whether a sample type holds its relTime followed at once by the values the interpolation sums, in
// that order, so that a window sample is one copy of its bytes.
template <typename Sample>
inline constexpr bool kValuesFollowTime = false;
template <>
inline constexpr bool kValuesFollowTime<DimEphemerisPoint> =
    offsetof(DimEphemerisPoint, posX) == offsetof(DimEphemerisPoint, relTime) + sizeof(double) &&
    offsetof(DimEphemerisPoint, velZ) == offsetof(DimEphemerisPoint, relTime) + 6 * sizeof(double);
template <>
inline constexpr bool kValuesFollowTime<DimQuaternion> = offsetof(DimQuaternion, q0) ==
                                                             offsetof(DimQuaternion, relTime) + sizeof(double) &&
                                                         offsetof(DimQuaternion, q3) ==
                                                             offsetof(DimQuaternion, relTime) + 4 * sizeof(double);

// In:  fields of Sample. Result: true when they are the members right after relTime, in their order.
template <typename Sample, std::size_t N>
bool FieldsFollowTime(const std::array<double Sample::*, N>& fields) noexcept {
  const Sample probe{};
  const char* time = reinterpret_cast<const char*>(&probe.relTime);
  for (std::size_t v = 0; v < N; ++v) {
    const char* field = reinterpret_cast<const char*>(&(probe.*fields[v]));
    if (field - time != static_cast<std::ptrdiff_t>((v + 1) * sizeof(double))) return false;
  }
  return true;
}

// WeighWindow for a full window of a sample type whose values follow its time, the fields being
// those values in their order: the copy into the window and the arithmetic done by the vector
// kernel (model/lagrange_kernel.h), which gives the same doubles.
template <typename Sample, std::size_t N>
void WeighFullWindowOf(double t, const Sample* samples, int32_t start, InterpolationWindow<N>& window,
                       LagrangeDenominators* kept, std::array<double, N>& results) noexcept {
  static_assert(kValuesFollowTime<Sample> && (N == 6 || N == 4));
  static_assert(sizeof(WindowSample<N>) == (N + 1) * sizeof(double));
  static_assert(sizeof(Sample) % sizeof(double) == 0);
  constexpr std::size_t kStride = sizeof(Sample) / sizeof(double);
  const bool reuse =
      kept != nullptr && kept->samples == samples && kept->start == start && kept->size == kFullWindowSize;
  double denominators[kFullWindowSize];
  const double* from = &samples[start].relTime;
  double* to = &window[0].relTime;
  if constexpr (N == 6) {
    WeighFullWindow6(t, from, kStride, to, reuse ? kept->values : nullptr, denominators, results.data());
  } else {
    WeighFullWindow4(t, from, kStride, to, reuse ? kept->values : nullptr, denominators, results.data());
  }
  if (kept != nullptr && !reuse) {
    kept->samples = samples;
    kept->start = start;
    kept->size = kFullWindowSize;
    std::copy(denominators, denominators + kFullWindowSize, kept->values);
  }
}

// In:  t; count samples of type Sample in time order (null or a count below 1 gives zeros); fields,
//      the N value members of Sample to interpolate, in the order they are summed; order, what is
//      known of the samples' times (kFiniteNonDecreasing only when TimeOrderOf says so); kept, null
//      or the denominators of an earlier call over the same samples.
// Out: results[v], the Lagrange interpolation at t of member fields[v] over the window. Two window
//      samples with the same time make each other's denominator zero: each then weighs 1 / m.
//      *kept, the denominators of this window.
// Result: false when the window cannot be taken from the host heap; results are then all 0.0.
//
// Weight i is numerator_i / denominator_i, each the product over j != i, in ascending j, of
// (t − time_j) and of (time_i − time_j). The products are formed for all i at once, j by j, a factor
// of exactly 1.0 standing in for j == i: multiplying by 1.0 changes no double, so every product is the
// one the host forms, and the independent products of one step can be computed side by side.
template <typename Sample, std::size_t N>
bool LagrangeInterpolate(double t, const Sample* samples, int32_t count, const std::array<double Sample::*, N>& fields,
                         std::array<double, N>& results, SampleTimeOrder order,
                         LagrangeDenominators* kept = nullptr) noexcept {
  results.fill(0.0);
  if (samples == nullptr || count < 0) count = 0;
  const int32_t size = count >= kFullWindowSize ? kFullWindowSize : count;
  InterpolationWindow<N> window(size);
  if (!window.Allocated()) return false;

  const auto relTimeOf = [samples](int32_t i) { return samples[i].relTime; };
  const int32_t nearest = order == SampleTimeOrder::kFiniteNonDecreasing && std::isfinite(t)
                              ? NearestSampleIndexInTimeOrder(t, count, relTimeOf, HintOver(kept, samples))
                              : NearestSampleIndex(t, count, relTimeOf);
  const int32_t start = WindowStart(nearest, count, size);
  if constexpr (kValuesFollowTime<Sample> && (N == 6 || N == 4)) {
    if (size == kFullWindowSize && FieldsFollowTime(fields)) {
      WeighFullWindowOf(t, samples, start, window, kept, results);
      return true;
    }
  }
  if (size == kFullWindowSize) {
    WeighWindow(t, samples, start, std::integral_constant<int32_t, kFullWindowSize>{}, fields, window, kept, results);
  } else {
    WeighWindow(t, samples, start, size, fields, window, kept, results);
  }
  return true;
}

// In:  times[0] and times[1], the second at or after the first in a sample table; samples, count,
//      fields, order, kept as in LagrangeInterpolate.
// Out: results[p][0..N−1], what LagrangeInterpolate at times[p] gives, bit for bit, written there at
//      once (a caller passes the fields of its own record); *kept, the denominators of the second
//      window.
// Result: false when a window cannot be taken from the host heap; results are then all 0.0.
// Each interpolation has its own window from the host heap; both are taken before and given back
// after the arithmetic, which for full windows of a sample type whose values follow its time runs
// the two side by side (model/lagrange_kernel.h). Otherwise the two are made one after the other.
template <typename Sample, std::size_t N>
bool LagrangeInterpolatePair(const double times[2], const Sample* samples, int32_t count,
                             const std::array<double Sample::*, N>& fields, double* const results[2],
                             SampleTimeOrder order, LagrangeDenominators* kept) noexcept {
  if constexpr (kValuesFollowTime<Sample> && (N == 6 || N == 4)) {
    if (samples != nullptr && count >= kFullWindowSize && FieldsFollowTime(fields)) {
      std::fill_n(results[0], N, 0.0);
      std::fill_n(results[1], N, 0.0);
      InterpolationWindow<N> firstWindow(kFullWindowSize);
      if (!firstWindow.Allocated()) return false;
      InterpolationWindow<N> secondWindow(kFullWindowSize);
      if (!secondWindow.Allocated()) return false;

      const auto relTimeOf = [samples](int32_t i) { return samples[i].relTime; };
      int32_t starts[2];
      for (int p = 0; p < 2; ++p) {
        const double t = times[p];
        const int32_t nearest = order == SampleTimeOrder::kFiniteNonDecreasing && std::isfinite(t)
                                    ? NearestSampleIndexInTimeOrder(t, count, relTimeOf, HintOver(kept, samples))
                                    : NearestSampleIndex(t, count, relTimeOf);
        starts[p] = WindowStart(nearest, count, kFullWindowSize);
      }
      const auto keptFor = [kept, samples](int32_t start) -> const double* {
        const bool reuse =
            kept != nullptr && kept->samples == samples && kept->start == start && kept->size == kFullWindowSize;
        return reuse ? kept->values : nullptr;
      };
      static_assert(sizeof(Sample) % sizeof(double) == 0);
      constexpr std::size_t kStride = sizeof(Sample) / sizeof(double);
      double firstDenominators[kFullWindowSize];
      double secondDenominators[kFullWindowSize];
      const FullWindowJob first{times[0],           &samples[starts[0]].relTime, &firstWindow[0].relTime,
                                keptFor(starts[0]), firstDenominators,           results[0]};
      const FullWindowJob second{times[1],           &samples[starts[1]].relTime, &secondWindow[0].relTime,
                                 keptFor(starts[1]), secondDenominators,          results[1]};
      if constexpr (N == 6) {
        WeighFullWindows6(first, second, kStride);
      } else {
        WeighFullWindows4(first, second, kStride);
      }
      if (kept != nullptr && second.keptDenominators == nullptr) {
        kept->samples = samples;
        kept->start = starts[1];
        kept->size = kFullWindowSize;
        std::copy(secondDenominators, secondDenominators + kFullWindowSize, kept->values);
      }
      return true;
    }
  }
  std::array<double, N> values[2] = {};
  const bool interpolated = LagrangeInterpolate(times[0], samples, count, fields, values[0], order, kept) &&
                            LagrangeInterpolate(times[1], samples, count, fields, values[1], order, kept);
  if (interpolated) {
    std::copy(values[0].begin(), values[0].end(), results[0]);
    std::copy(values[1].begin(), values[1].end(), results[1]);
  } else {
    std::fill_n(results[0], N, 0.0);
    std::fill_n(results[1], N, 0.0);
  }
  return interpolated;
}

}  // namespace pleiades

#endif  // PLEIADES_MODEL_LAGRANGE_WINDOW_H
