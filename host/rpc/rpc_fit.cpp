/*
 * Fits and evaluates the rational cubic functions of an RPC. FitRpc00b normalises the points and
 * calls FitRational for each of the four functions; FitRational turns the ratio into a linear
 * problem, solves it in rounds with SolveLeastSquares, and can damp the denominator when the
 * solution is ill-conditioned or LeastDenominatorInBox finds it too small. GroundToImage and
 * ImageToGround evaluate the result with the same normalisation and order of terms, so a change to
 * either must be made on both sides.
 */
#include "host/rpc/rpc_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace rpc {
namespace {

// Unknowns of a rational fit: 20 of the numerator, 19 of the denominator (its constant is 1).
constexpr int kUnknowns = 39;

double Normalised(double value, double offset, double scale) { return (value - offset) / scale; }

}  // namespace

// A coefficient belongs to its term by position alone, so fitting and evaluating must share this
// order. It is RPC00B's when x, y and h are longitude, latitude and height.
RpcTerms RpcTermsOf(double x, double y, double h) noexcept {
  return {1.0,       x,         y,         h,         x * y,     x * h,     y * h,     x * x,     y * y,     h * h,
          x * y * h, x * x * x, x * y * y, x * h * h, x * x * y, y * y * y, y * h * h, x * x * h, y * y * h, h * h * h};
}

double RationalFunction::Value(const RpcTerms& t) const noexcept {
  double n = 0.0, d = 0.0;
  for (size_t k = 0; k < t.size(); ++k) {
    n += num[k] * t[k];
    d += den[k] * t[k];
  }
  return n / d;
}

// Solves by QR on columns scaled to unit length. a holds its rows one after another, and each
// damping is measured against the scaled columns.
LeastSquares SolveLeastSquares(std::vector<double> a, std::vector<double> b, int rows, int columns,
                               std::span<const double> damping) {
  const size_t n = static_cast<size_t>(columns);
  const size_t given = static_cast<size_t>(rows);
  if (rows < columns || columns < 1 || a.size() != given * n || b.size() != given ||
      (!damping.empty() && damping.size() != n))
    throw std::invalid_argument("least squares: bad dimensions");
  // Tikhonov rows below A, one per damped unknown, with 0 on the right.
  const size_t m =
      given + static_cast<size_t>(std::count_if(damping.begin(), damping.end(), [](double d) { return d > 0.0; }));
  // Column by column, so that every loop below runs along memory (the same operations in the same
  // order as on the rows, so the same doubles).
  std::vector<double> columnwise(m * n, 0.0);
  for (size_t i = 0; i < given; ++i) {
    for (size_t j = 0; j < n; ++j) columnwise[j * m + i] = a[i * n + j];
  }
  a = std::move(columnwise);
  b.resize(m, 0.0);
  const auto at = [&](size_t i, size_t j) -> double& { return a[j * m + i]; };
  std::vector<double> scale(n, 0.0);
  for (size_t j = 0; j < n; ++j) {
    double sum = 0.0;
    for (size_t i = 0; i < given; ++i) sum += at(i, j) * at(i, j);
    // Only the given rows set the scale, before the damping rows are written, so a damping weighs
    // the same whatever a column's size. An all-zero column keeps scale 1 and, undamped, ends at
    // the norm test below.
    scale[j] = sum > 0.0 ? 1.0 / std::sqrt(sum) : 1.0;
    for (size_t i = 0; i < given; ++i) at(i, j) *= scale[j];
  }
  for (size_t j = 0, row = given; j < damping.size(); ++j) {
    if (damping[j] > 0.0) at(row++, j) = damping[j];
  }
  // Householder reflections turn A into R, applied to b as they go.
  std::vector<double> diagonal(n);
  for (size_t k = 0; k < n; ++k) {
    double norm = 0.0;
    for (size_t i = k; i < m; ++i) norm += at(i, k) * at(i, k);
    norm = std::sqrt(norm);
    // What the earlier reflections leave of a column here is its part independent of the columns
    // before it; almost nothing left means dependent columns.
    if (norm < 1e-13) throw std::invalid_argument("least squares: the points do not determine the fit");
    // The sign is opposite to the pivot's, so the subtraction adds magnitudes and cancels no
    // digits. For a column (3, 4): norm 5, alpha -5, v = (8, 4), and vv = -2 * -5 * 8 = 80 = 64 +
    // 16.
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
    diagonal[k] = alpha;
  }
  LeastSquares solution;
  solution.x.resize(n);
  std::vector<double>& x = solution.x;
  // Back substitution, last unknown first. R's part above the diagonal is still in a, but v has
  // overwritten its diagonal, hence the separate vector.
  for (size_t k = n; k-- > 0;) {
    double sum = b[k];
    for (size_t j = k + 1; j < n; ++j) sum -= at(k, j) * x[j];
    x[k] = sum / diagonal[k];
  }
  for (size_t j = 0; j < n; ++j) x[j] *= scale[j];
  // The ratio is a cheap estimate, a lower bound on the condition number of the scaled matrix with
  // its damping rows.
  double largest = 0.0, smallest = INFINITY;
  for (const double d : diagonal) {
    largest = std::max(largest, std::fabs(d));
    smallest = std::min(smallest, std::fabs(d));
  }
  solution.condition = largest / smallest;
  return solution;
}

// Tries 9 x 9 x 9 points, 0.25 apart, corners included, so a dip between them can go unseen. The
// sign is kept: a fit's denominator is 1 at the centre, so a negative result means that it passes
// through 0 inside the box.
double LeastDenominatorInBox(const RationalFunction& function) noexcept {
  constexpr int kSide = 9;
  double least = INFINITY;
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      for (int k = 0; k < kSide; ++k) {
        const RpcTerms t =
            RpcTermsOf(-1.0 + 2.0 * i / (kSide - 1), -1.0 + 2.0 * j / (kSide - 1), -1.0 + 2.0 * k / (kSide - 1));
        double d = 0.0;
        for (size_t q = 0; q < t.size(); ++q) d += function.den[q] * t[q];
        least = std::min(least, d);
      }
    }
  }
  return least;
}

RationalFit FitRational(std::span<const RpcTerms> terms, std::span<const double> targets, Damping damping) {
  if (terms.size() != targets.size() || terms.size() < static_cast<size_t>(kUnknowns))
    throw std::invalid_argument("rational fit: fewer points than unknowns, or targets that do not match them");
  const int m = static_cast<int>(terms.size());
  RationalFit fit;
  RpcTerms& num = fit.function.num;
  RpcTerms& den = fit.function.den;
  den[0] = 1.0;
  const auto take = [&](const std::vector<double>& x) {
    for (int k = 0; k < 20; ++k) num[k] = x[k];
    // The denominator's unknowns are x[20] .. x[38]. den[0] stays 1, or a common factor on both
    // polynomials would leave the solution open.
    for (int k = 1; k < 20; ++k) den[k] = x[19 + k];
  };
  std::vector<double> weights(terms.size(), 1.0);
  for (int round = 0; round < kReweightings; ++round) {
    std::vector<double> a, b;
    a.reserve(static_cast<size_t>(m) * kUnknowns);
    for (size_t p = 0; p < terms.size(); ++p) {
      const double w = weights[p];
      for (int k = 0; k < 20; ++k) a.push_back(w * terms[p][k]);
      // With the denominator written 1 + d, n / (1 + d) = y becomes n - y * d = y, which is linear
      // in the unknowns.
      for (int k = 1; k < 20; ++k) a.push_back(-w * targets[p] * terms[p][k]);
      b.push_back(w * targets[p]);
    }
    // Reset in each round, so it ends as the last round's damping, while condition keeps the worst
    // of the rounds.
    fit.damping = 0.0;
    if (damping == Damping::kNone) {
      const LeastSquares solved = SolveLeastSquares(std::move(a), std::move(b), m, kUnknowns);
      fit.condition = std::max(fit.condition, solved.condition);
      take(solved.x);
    } else {
      bool damp = false;
      try {
        const LeastSquares solved = SolveLeastSquares(a, b, m, kUnknowns);
        fit.condition = std::max(fit.condition, solved.condition);
        take(solved.x);
        damp = solved.condition > kIllConditioned || LeastDenominatorInBox(fit.function) < kLeastDenominator;
      } catch (const std::invalid_argument&) {
        // Dependent columns (the counts were checked above): the denominator's on the numerator's.
        fit.condition = INFINITY;
        damp = true;
      }
      // R's largest diagonal magnitude is 1 (the first column's, scaled to unit length): each
      // damping is relative to it.
      for (const double step : kDampings) {
        if (!damp) break;
        std::vector<double> rows(kUnknowns, 0.0);
        // Damping only the denominator pulls the ratio towards a plain polynomial. It does not
        // help dependent numerator columns: the solve below then throws out of this function.
        std::fill(rows.begin() + 20, rows.end(), step);
        take(SolveLeastSquares(a, b, m, kUnknowns, rows).x);
        fit.damping = step;
        // The first step that lifts the denominator enough ends the trials; if none does, the last
        // one's solution stays.
        damp = LeastDenominatorInBox(fit.function) < kLeastDenominator;
      }
    }
    for (size_t p = 0; p < terms.size(); ++p) {
      double d = 0.0;
      for (int k = 0; k < 20; ++k) d += den[k] * terms[p][k];
      // The linear equation's error is the true error times the denominator. Where that is 0.5, a
      // true error of 0.2 counts as 0.1; the weight 2 restores it in the next round, as far as the
      // denominator has settled.
      weights[p] = 1.0 / d;
    }
  }
  return fit;
}

std::array<double, 2> GroundToImage(const Rpc00b& rpc, double lonDeg, double latDeg, double height) noexcept {
  const RpcTerms t =
      RpcTermsOf(Normalised(lonDeg, rpc.lonOff, rpc.lonScale), Normalised(latDeg, rpc.latOff, rpc.latScale),
                 Normalised(height, rpc.heightOff, rpc.heightScale));
  return {rpc.line.Value(t) * rpc.lineScale + rpc.lineOff, rpc.sample.Value(t) * rpc.sampScale + rpc.sampOff};
}

std::array<double, 2> ImageToGround(const Rpc00b& rpc, double line, double sample, double height) noexcept {
  const RpcTerms t =
      RpcTermsOf(Normalised(sample, rpc.sampOff, rpc.sampScale), Normalised(line, rpc.lineOff, rpc.lineScale),
                 Normalised(height, rpc.heightOff, rpc.heightScale));
  return {rpc.lon.Value(t) * rpc.lonScale + rpc.lonOff, rpc.lat.Value(t) * rpc.latScale + rpc.latOff};
}

// The offsets and scales in rpc must be set before the call. The functions are stored only once
// all four fits have succeeded, so a throw from a fit leaves rpc as it was.
Rpc00bFits FitRpc00b(Rpc00b& rpc, std::span<const RpcPoint> points, Damping damping) {
  std::vector<RpcTerms> groundTerms, imageTerms;
  std::vector<double> lines, samples, lons, lats;
  for (const RpcPoint& p : points) {
    const double h = Normalised(p.height, rpc.heightOff, rpc.heightScale);
    groundTerms.push_back(
        RpcTermsOf(Normalised(p.lon, rpc.lonOff, rpc.lonScale), Normalised(p.lat, rpc.latOff, rpc.latScale), h));
    // Sample takes the place of x and line that of y, as in ImageToGround; swapping them on one
    // side only would misplace the coefficients.
    imageTerms.push_back(RpcTermsOf(Normalised(p.sample, rpc.sampOff, rpc.sampScale),
                                    Normalised(p.line, rpc.lineOff, rpc.lineScale), h));
    lines.push_back(Normalised(p.line, rpc.lineOff, rpc.lineScale));
    samples.push_back(Normalised(p.sample, rpc.sampOff, rpc.sampScale));
    lons.push_back(Normalised(p.lon, rpc.lonOff, rpc.lonScale));
    lats.push_back(Normalised(p.lat, rpc.latOff, rpc.latScale));
  }
  Rpc00bFits fits;
  fits.line = FitRational(groundTerms, lines, damping);
  fits.sample = FitRational(groundTerms, samples, damping);
  fits.lon = FitRational(imageTerms, lons, damping);
  fits.lat = FitRational(imageTerms, lats, damping);
  rpc.line = fits.line.function;
  rpc.sample = fits.sample.function;
  rpc.lon = fits.lon.function;
  rpc.lat = fits.lat.function;
  return fits;
}

}  // namespace rpc
