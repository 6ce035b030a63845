// The arithmetic of one Lagrange interpolation over a full window of eight samples, laid out for the
// vector units of the processor it runs on: the eight numerators, the eight denominators and the
// weighted sum, each lane doing the very operations, in the very order, of the scalar formula.
//
// IEEE 754 rounds every addition, multiplication and division the same in any vector width, and
// model/CMakeLists.txt keeps the compiler from fusing a multiplication into an addition, so every
// result is the double the host's scalar loop gives.
#ifndef PLEIADES_MODEL_LAGRANGE_KERNEL_H
#define PLEIADES_MODEL_LAGRANGE_KERNEL_H

#include <cstddef>

namespace pleiades {

// In:  t; samples, the time of the window's first sample, followed by its 6 (or 4) values, the next
//      sample's time sampleStride doubles on; keptDenominators, null or the eight denominators of
//      this same window.
// Out: window, the eight samples copied in, each its time followed by its values, 7 (or 5) doubles
//      a sample; denominators[0..7] when keptDenominators is null (the product over j != i,
//      ascending j, of time_i − time_j); results[v] = the sum over i ascending, from 0.0, of
//      weight_i × value_i,v, where weight_i = numerator_i / denominator_i (the numerator the product
//      over j != i of t − time_j), or 1 / 8 when the denominator is exactly zero.
void WeighFullWindow6(double t, const double* samples, std::size_t sampleStride, double* window,
                      const double* keptDenominators, double* denominators, double results[6]) noexcept;
void WeighFullWindow4(double t, const double* samples, std::size_t sampleStride, double* window,
                      const double* keptDenominators, double* denominators, double results[4]) noexcept;

// One interpolation of a pair: its arguments as above.
struct FullWindowJob {
  double t;
  const double* samples;
  double* window;
  const double* keptDenominators;
  double* denominators;
  double* results;
};

// Two full-window interpolations at once, each as WeighFullWindow6 (or 4) would do it alone. Their
// windows, denominators and results must not overlap.
void WeighFullWindows6(const FullWindowJob& first, const FullWindowJob& second, std::size_t sampleStride) noexcept;
void WeighFullWindows4(const FullWindowJob& first, const FullWindowJob& second, std::size_t sampleStride) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_LAGRANGE_KERNEL_H
