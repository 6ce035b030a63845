/*
 * Solves an overdetermined linear system by Householder QR with scaled columns, then back
 * substitution. The matrix is stored row by row, and both inputs are working copies that the
 * reduction overwrites.
 */
#include "tools/simulator/least_squares.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace simulator {

std::vector<double> SolveLeastSquares(std::vector<double> a, std::vector<double> b, int rows, int columns) {
  const size_t m = static_cast<size_t>(rows), n = static_cast<size_t>(columns);
  if (m < n || a.size() != m * n || b.size() != m) throw std::invalid_argument("least squares: bad dimensions");
  const auto at = [&](size_t i, size_t j) -> double& { return a[i * n + j]; };
  std::vector<double> scale(n, 0.0);
  for (size_t j = 0; j < n; ++j) {
    double sum = 0.0;
    for (size_t i = 0; i < m; ++i) sum += at(i, j) * at(i, j);
    // Unit columns make the 1e-13 test below independent of the units of A. An all-zero column
    // keeps scale 1 and fails that test.
    scale[j] = sum > 0.0 ? 1.0 / std::sqrt(sum) : 1.0;
    for (size_t i = 0; i < m; ++i) at(i, j) *= scale[j];
  }
  // Householder reflections turn A into R, applied to b as they go.
  std::vector<double> diagonal(n);
  for (size_t k = 0; k < n; ++k) {
    double norm = 0.0;
    for (size_t i = k; i < m; ++i) norm += at(i, k) * at(i, k);
    norm = std::sqrt(norm);
    if (norm < 1e-13) throw std::invalid_argument("least squares: the points do not determine the fit");
    // Taking the sign opposite to the pivot avoids cancellation: for (3, 4), alpha is -5, v is (8,
    // 4) and vv is 80.
    const double alpha = at(k, k) > 0.0 ? -norm : norm;
    at(k, k) -= alpha;                          // v = x - alpha e1, kept in column k
    const double vv = -2.0 * alpha * at(k, k);  // |v|^2
    for (size_t j = k + 1; j < n; ++j) {
      double dot = 0.0;
      for (size_t i = k; i < m; ++i) dot += at(i, k) * at(i, j);
      const double f = 2.0 * dot / vv;
      for (size_t i = k; i < m; ++i) at(i, j) -= f * at(i, k);
    }
    double dot = 0.0;
    for (size_t i = k; i < m; ++i) dot += at(i, k) * b[i];
    const double f = 2.0 * dot / vv;
    for (size_t i = k; i < m; ++i) b[i] -= f * at(i, k);
    // R's diagonal is stored apart because column k now holds v.
    diagonal[k] = alpha;
  }
  std::vector<double> x(n);
  for (size_t k = n; k-- > 0;) {
    double sum = b[k];
    for (size_t j = k + 1; j < n; ++j) sum -= at(k, j) * x[j];
    x[k] = sum / diagonal[k];
  }
  // The solution was found for scaled columns, so each unknown takes its column's factor back.
  for (size_t j = 0; j < n; ++j) x[j] *= scale[j];
  return x;
}

}  // namespace simulator
