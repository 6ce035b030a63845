// The full-window Lagrange arithmetic in vectors of eight lanes, one lane a window sample. GCC builds
// it for AVX-512, for AVX2 and for the plain x86-64 set, and the loader picks the one the processor
// has; the three give the same doubles.
#include "model/lagrange_kernel.h"

#include <cstring>

#include "model/vector_clones.h"

namespace pleiades {

namespace {

typedef double Lanes8 __attribute__((vector_size(64)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes2 __attribute__((vector_size(16)));
typedef long long LaneIndex8 __attribute__((vector_size(64)));

constexpr LaneIndex8 kLane = {0, 1, 2, 3, 4, 5, 6, 7};

constexpr int kWindow = 8;

// In, out: as WeighFullWindow6 / 4, with N values a sample.
template <int N>
[[gnu::always_inline]] inline void WeighFullWindow(double t, const double* samples, std::size_t sampleStride,
                                                   double* window, const double* keptDenominators, double* denominators,
                                                   double* results) noexcept {
  constexpr int kStride = N + 1;
  // The copy into the window, read and written in the pieces the arithmetic below takes: the time,
  // the first four values and (for six) the last two. The arithmetic then works on what it wrote.
  Lanes8 times;
  Lanes4 heads[kWindow];
  Lanes2 tails[kWindow];
#pragma GCC unroll 8
  for (int i = 0; i < kWindow; ++i) {
    const double* from = samples + static_cast<std::size_t>(i) * sampleStride;
    double* to = window + i * kStride;
    times[i] = from[0];
    to[0] = from[0];
    std::memcpy(&heads[i], from + 1, sizeof heads[i]);
    std::memcpy(to + 1, &heads[i], sizeof heads[i]);
    if constexpr (N == 6) {
      std::memcpy(&tails[i], from + 5, sizeof tails[i]);
      std::memcpy(to + 5, &tails[i], sizeof tails[i]);
    }
  }
  const Lanes8 ones = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

  // Lane i of the j-th factor is time_i − time_j, or exactly 1.0 for i == j, which changes no product.
  Lanes8 divisors;
  if (keptDenominators != nullptr) {
    std::memcpy(&divisors, keptDenominators, sizeof divisors);
  } else {
    divisors = ones;
#pragma GCC unroll 8
    for (int j = 0; j < kWindow; ++j) {
      const Lanes8 factor = kLane == j ? ones : times - times[j];
      divisors = divisors * factor;
    }
    std::memcpy(denominators, &divisors, sizeof divisors);
  }

  // Lane i of the j-th factor is t − time_j, the same for every i, or 1.0 for i == j. The factors
  // do not depend on the products, so only the multiplications form the chain from one j to the next.
  // (A scalar with a vector acts on every lane; 1.0 × x is x for every double.)
  const Lanes8 differences = t - times;
  Lanes8 numerators = ones;
#pragma GCC unroll 8
  for (int j = 0; j < kWindow; ++j) {
    const Lanes8 factor = kLane == j ? ones : ones * differences[j];
    numerators = numerators * factor;
  }
  const Lanes8 eighth = {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125};
  const Lanes8 weights = divisors == Lanes8{} ? eighth : numerators / divisors;

  // The values of the N lanes summed in ascending i, each from 0.0 (so that a −0.0 term gives +0.0).
  Lanes4 first = {};
  Lanes2 rest = {};
#pragma GCC unroll 8
  for (int i = 0; i < kWindow; ++i) {
    const double weight = weights[i];
    first = first + Lanes4{weight, weight, weight, weight} * heads[i];
    if constexpr (N == 6) rest = rest + Lanes2{weight, weight} * tails[i];
  }
  std::memcpy(results, &first, sizeof first);
  if constexpr (N == 6) std::memcpy(results + 4, &rest, sizeof rest);
}

}  // namespace

PLEIADES_VECTOR_CLONES
void WeighFullWindow6(double t, const double* samples, std::size_t sampleStride, double* window,
                      const double* keptDenominators, double* denominators, double results[6]) noexcept {
  WeighFullWindow<6>(t, samples, sampleStride, window, keptDenominators, denominators, results);
}

PLEIADES_VECTOR_CLONES
void WeighFullWindow4(double t, const double* samples, std::size_t sampleStride, double* window,
                      const double* keptDenominators, double* denominators, double results[4]) noexcept {
  WeighFullWindow<4>(t, samples, sampleStride, window, keptDenominators, denominators, results);
}

// The two interpolations have no operand in common: in one function, each one's chain of dependent
// operations runs while the other's waits.
PLEIADES_VECTOR_CLONES
void WeighFullWindows6(const FullWindowJob& first, const FullWindowJob& second, std::size_t sampleStride) noexcept {
  WeighFullWindow<6>(first.t, first.samples, sampleStride, first.window, first.keptDenominators, first.denominators,
                     first.results);
  WeighFullWindow<6>(second.t, second.samples, sampleStride, second.window, second.keptDenominators,
                     second.denominators, second.results);
}

PLEIADES_VECTOR_CLONES
void WeighFullWindows4(const FullWindowJob& first, const FullWindowJob& second, std::size_t sampleStride) noexcept {
  WeighFullWindow<4>(first.t, first.samples, sampleStride, first.window, first.keptDenominators, first.denominators,
                     first.results);
  WeighFullWindow<4>(second.t, second.samples, sampleStride, second.window, second.keptDenominators,
                     second.denominators, second.results);
}

}  // namespace pleiades
