/*
 * Fits a polynomial by building the normal equations and solving them with elimination and back
 * substitution, and evaluates one by Horner's scheme. Both functions hold coefficients with the
 * constant term first, so a fitted result can be evaluated as it is.
 */
#include "tools/simulator/polynomial_fit.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace simulator {

std::vector<double> FitPolynomial(std::span<const double> xs, std::span<const double> ys, int degree) {
  const size_t n = static_cast<size_t>(degree) + 1;
  if (xs.size() != ys.size() || xs.size() < n) throw std::invalid_argument("too few points to fit");
  // Normal equations A c = b, A[i][j] = sum x^(i+j), b[i] = sum y x^i.
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (size_t p = 0; p < xs.size(); ++p) {
    std::vector<double> powers(2 * n, 1.0);
    for (size_t k = 1; k < 2 * n; ++k) powers[k] = powers[k - 1] * xs[p];
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) a[i][j] += powers[i + j];
      a[i][n] += ys[p] * powers[i];
    }
  }
  // Gaussian elimination with partial pivoting.
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    // Dividing by the largest remaining entry keeps the factors at or below 1 in size, which
    // limits the growth of rounding errors.
    for (size_t r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (a[pivot][col] == 0.0) throw std::invalid_argument("points do not determine the polynomial");
    std::swap(a[col], a[pivot]);
    for (size_t r = col + 1; r < n; ++r) {
      const double factor = a[r][col] / a[col][col];
      for (size_t k = col; k <= n; ++k) a[r][k] -= factor * a[col][k];
    }
  }
  std::vector<double> c(n);
  // The test decrements after comparing, so the unsigned index runs from n - 1 down to 0 and stops
  // without wrapping.
  for (size_t i = n; i-- > 0;) {
    double sum = a[i][n];
    for (size_t k = i + 1; k < n; ++k) sum -= a[i][k] * c[k];
    c[i] = sum / a[i][i];
  }
  return c;
}

double EvaluatePolynomial(std::span<const double> c, double x) {
  double r = 0.0;
  // For c = {1, 2, 3} and x = 2, r goes 3, 8, 17, which is 1 + 2·2 + 3·4. An empty c gives 0.
  for (size_t k = c.size(); k-- > 0;) r = r * x + c[k];
  return r;
}

}  // namespace simulator
