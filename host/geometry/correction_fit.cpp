#include "host/geometry/correction_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace geometry {

namespace {

constexpr int kMost = 3;  // unknowns of one axis: 1 (a shift) or 3
using Matrix = std::array<std::array<double, kMost>, kMost>;

// In: a symmetric positive definite matrix's first n rows and columns. Out: its inverse there, by
// Cholesky. Result: false when it is singular to rounding (a pivot below 1e-12 of its diagonal
// entry: the points do not fix the unknowns).
bool InvertSymmetric(const Matrix& a, int n, Matrix& inverse) noexcept {
  Matrix l{};
  for (int j = 0; j < n; ++j) {
    double d = a[j][j];
    for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    if (!(d > 1e-12 * a[j][j])) return false;
    l[j][j] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double s = a[i][j];
      for (int k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      l[i][j] = s / l[j][j];
    }
  }
  // L^-1 (lower triangular), then (L L^T)^-1 = L^-T L^-1.
  Matrix m{};
  for (int i = 0; i < n; ++i) {
    m[i][i] = 1.0 / l[i][i];
    for (int j = 0; j < i; ++j) {
      double s = 0.0;
      for (int k = j; k < i; ++k) s -= l[i][k] * m[k][j];
      m[i][j] = s / l[i][i];
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = std::max(i, j); k < n; ++k) s += m[k][i] * m[k][j];
      inverse[i][j] = s;
    }
  }
  return true;
}

}  // namespace

CorrectionFit FitImageCorrection(std::span<const CorrectionPoint> points, CorrectionModel model) {
  const int n = model == CorrectionModel::kShift ? 1 : kMost;
  const int count = static_cast<int>(points.size());
  CorrectionFit fit;
  fit.parameters = 2 * n;
  fit.degreesOfFreedom = 2 * count - fit.parameters;
  if (fit.degreesOfFreedom < 1) {
    const int least = n == 1 ? 2 : 4;
    throw GeometryError(std::string(n == 1 ? "a shift" : "an affine correction") + " needs at least " +
                        std::to_string(least) + " points, not " + std::to_string(count));
  }
  // The unknowns of one axis are fitted over the model's pixel centred on the points' mean and scaled
  // by their spread, so that the normal equations stay well conditioned over an image of 40,000
  // pixels; the coefficients and their covariance are taken back to the record's pixels after.
  double meanRow = 0.0, meanCol = 0.0;
  for (const CorrectionPoint& p : points) {
    meanRow += p.model.row / count;
    meanCol += p.model.col / count;
  }
  double spread = 0.0;
  for (const CorrectionPoint& p : points) {
    spread += (std::pow(p.model.row - meanRow, 2) + std::pow(p.model.col - meanCol, 2)) / count;
  }
  const double scale = std::max(1.0, std::sqrt(spread));
  const auto terms = [&](const CorrectionPoint& p) {
    return std::array<double, kMost>{1.0, (p.model.row - meanRow) / scale, (p.model.col - meanCol) / scale};
  };
  Matrix normal{};
  std::array<double, kMost> rightRow{}, rightCol{};
  for (const CorrectionPoint& p : points) {
    const std::array<double, kMost> t = terms(p);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) normal[i][j] += t[i] * t[j];
      rightRow[i] += t[i] * (p.measured.row - p.model.row);
      rightCol[i] += t[i] * (p.measured.col - p.model.col);
    }
  }
  Matrix inverse{};
  if (!InvertSymmetric(normal, n, inverse)) {
    throw GeometryError("the points do not fix an affine correction: they lie on one line");
  }
  std::array<double, kMost> alpha{}, beta{};  // the scaled unknowns of the row and of the col
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      alpha[i] += inverse[i][j] * rightRow[j];
      beta[i] += inverse[i][j] * rightCol[j];
    }
  }
  double squares = 0.0;
  for (const CorrectionPoint& p : points) {
    const std::array<double, kMost> t = terms(p);
    double rowFit = 0.0, colFit = 0.0;
    for (int i = 0; i < n; ++i) {
      rowFit += alpha[i] * t[i];
      colFit += beta[i] * t[i];
    }
    squares += std::pow(p.measured.row - p.model.row - rowFit, 2) + std::pow(p.measured.col - p.model.col - colFit, 2);
  }
  fit.sigma = std::sqrt(squares / fit.degreesOfFreedom);
  // Back to the record's pixels: (a0, a1, a2) = J (alpha0, alpha1, alpha2), so Cov = sigma^2 J N^-1 J^T.
  const Matrix jacobian = {
      {{1.0, -meanRow / scale, -meanCol / scale}, {0.0, 1.0 / scale, 0.0}, {0.0, 0.0, 1.0 / scale}}};
  std::array<double, kMost> coefficientsRow{}, coefficientsCol{}, errors{};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      coefficientsRow[i] += jacobian[i][j] * alpha[j];
      coefficientsCol[i] += jacobian[i][j] * beta[j];
    }
    double variance = 0.0;
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) variance += jacobian[i][j] * inverse[j][k] * jacobian[i][k];
    }
    errors[i] = fit.sigma * std::sqrt(std::max(0.0, variance));
  }
  fit.correction = {coefficientsRow[0], coefficientsRow[1], coefficientsRow[2],
                    coefficientsCol[0], coefficientsCol[1], coefficientsCol[2]};
  // Both axes share the design, hence the same standard errors up to their common sigma.
  fit.standardErrors = {errors[0], errors[1], errors[2], errors[0], errors[1], errors[2]};
  return fit;
}

}  // namespace geometry
