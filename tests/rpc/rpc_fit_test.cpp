// The RPC fit's mathematics (host/rpc/rpc_fit.h), shared by the simulator and the host. Its least
// squares: exact solutions come back, an overdetermined fit is the one of the normal equations,
// badly scaled columns do not matter, dependent columns are refused undamped and held by a damping,
// and the condition estimate says how near to dependent they are. Its rational fits: an exact
// rational function comes back, and a target whose denominator the points cannot fix (a cubic) is
// refused undamped and fitted exactly with the damping, the denominator pulled to 1.
#include "host/rpc/rpc_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// A grid of normalised ground points, -1 .. 1 on each axis, 7 x 7 x 5.
std::vector<rpc::RpcTerms> GridTerms() {
  std::vector<rpc::RpcTerms> terms;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j)
      for (int k = 0; k < 5; ++k) terms.push_back(rpc::RpcTermsOf(-1.0 + i / 3.0, -1.0 + j / 3.0, -1.0 + k / 2.0));
  return terms;
}

TEST(RpcTerms, AreTheTwentyCubicTermsInRpc00bOrder) {
  const rpc::RpcTerms t = rpc::RpcTermsOf(2.0, 3.0, 5.0);
  const rpc::RpcTerms expected = {1,         2, 3,     5,      2 * 3, 2 * 5, 3 * 5,  2 * 2, 3 * 3, 5 * 5,
                                  2 * 3 * 5, 8, 2 * 9, 2 * 25, 4 * 3, 27,    3 * 25, 4 * 5, 9 * 5, 125};
  for (size_t k = 0; k < t.size(); ++k) EXPECT_EQ(t[k], expected[k]) << "term " << k + 1;
}

TEST(LeastSquares, GivesExactSolutionsAndTheBestFitOfAnOverdeterminedLine) {
  // Rows (1, x, 1e6 x^2) at x = -2..2: y = 1 - 2x + 3e-6 (1e6 x^2) exactly.
  std::vector<double> a, b;
  for (int x = -2; x <= 2; ++x) {
    a.insert(a.end(), {1.0, double(x), 1e6 * x * x});
    b.push_back(1.0 - 2.0 * x + 3.0 * x * x);
  }
  const std::vector<double> exact = rpc::SolveLeastSquares(a, b, 5, 3).x;
  EXPECT_NEAR(exact[0], 1.0, 1e-12);
  EXPECT_NEAR(exact[1], -2.0, 1e-12);
  EXPECT_NEAR(exact[2], 3e-6, 1e-18);

  // The line through (0, 0), (1, 1), (2, 3): normal equations give intercept -1/6, slope 3/2.
  const std::vector<double> line = rpc::SolveLeastSquares({1, 0, 1, 1, 1, 2}, {0, 1, 3}, 3, 2).x;
  EXPECT_NEAR(line[0], -1.0 / 6.0, 1e-14);
  EXPECT_NEAR(line[1], 1.5, 1e-14);
}

TEST(LeastSquares, RefusesDependentColumnsAndBadDimensions) {
  EXPECT_THROW(rpc::SolveLeastSquares({1, 2, 2, 4, 3, 6}, {1, 2, 3}, 3, 2), std::invalid_argument);
  EXPECT_THROW(rpc::SolveLeastSquares({1, 2}, {1}, 1, 2), std::invalid_argument);
  EXPECT_THROW(rpc::SolveLeastSquares({1, 2, 3}, {1, 2}, 2, 2), std::invalid_argument);
  const std::vector<double> oneDamping = {1.0};
  EXPECT_THROW(rpc::SolveLeastSquares({1, 0, 0, 1}, {1, 1}, 2, 2, oneDamping), std::invalid_argument);
}

// Columns (1, x) and (1, x + e): the nearer to dependent, the larger the condition estimate, about
// 2 / e for unit columns this far apart; the solution stays exact however large it is.
TEST(LeastSquares, ItsConditionEstimateGrowsAsColumnsNearDependence) {
  double previous = 0.0;
  for (const double e : {1e-1, 1e-3, 1e-5, 1e-7}) {
    std::vector<double> a, b;
    for (int x = -2; x <= 2; ++x) {
      a.insert(a.end(), {1.0 + x, 1.0 + x + e * x});
      b.push_back(3.0 * (1.0 + x) - 2.0 * (1.0 + x + e * x));
    }
    const rpc::LeastSquares solved = rpc::SolveLeastSquares(a, b, 5, 2);
    EXPECT_GT(solved.condition, 0.2 / e) << "e " << e;
    EXPECT_LT(solved.condition, 20.0 / e) << "e " << e;
    EXPECT_GT(solved.condition, previous);
    previous = solved.condition;
    EXPECT_NEAR(solved.x[0], 3.0, 1e-14 / e);
    EXPECT_NEAR(solved.x[1], -2.0, 1e-14 / e);
  }
}

// Two equal columns have no least-squares solution of their own. Damping the second settles the
// pair on the first, whatever the damping; damping both shares the fit between them, and a larger
// damping shrinks them at the fit's expense.
TEST(LeastSquares, ADampingHoldsDependentColumnsAndPullsItsUnknownsToZero) {
  const std::vector<double> a = {1, 1, 2, 2, 3, 3};
  const std::vector<double> b = {2, 4, 6};
  EXPECT_THROW(rpc::SolveLeastSquares(a, b, 3, 2), std::invalid_argument);
  for (const double damping : {1e-7, 1e-2, 1.0}) {
    const std::vector<double> second = {0.0, damping};
    const rpc::LeastSquares settled = rpc::SolveLeastSquares(a, b, 3, 2, second);
    EXPECT_NEAR(settled.x[0], 2.0, 1e-12) << "damping " << damping;
    EXPECT_NEAR(settled.x[1], 0.0, 1e-12) << "damping " << damping;
  }
  double previous = INFINITY;
  for (const double damping : {1e-7, 1e-1, 1.0}) {
    const std::vector<double> both = {damping, damping};
    const rpc::LeastSquares shared = rpc::SolveLeastSquares(a, b, 3, 2, both);
    EXPECT_NEAR(shared.x[0], shared.x[1], 1e-12) << "damping " << damping;
    EXPECT_LT(shared.x[0] + shared.x[1], previous);
    previous = shared.x[0] + shared.x[1];
    if (damping < 1e-6) {
      EXPECT_NEAR(previous, 2.0, 1e-9);
    }
  }
  EXPECT_LT(previous, 1.9);
}

// A rational function whose denominator the grid fixes comes back to rounding, undamped.
TEST(RationalFit, GivesAnExactRationalFunctionBack) {
  rpc::RationalFunction truth;
  truth.num = {0.1,  1.0,  -0.2,  0.05, 0.01,  -0.003, 0.002, 0.004, -0.001, 0.0005,
               1e-4, 2e-4, -1e-4, 5e-5, -3e-5, 1e-5,   2e-5,  -1e-5, 3e-5,   -2e-5};
  truth.den = {1.0,  0.02,  -0.01, 0.005, 0.001, -0.002, 0.0015, 0.001, -0.0005, 0.0002,
               1e-5, -2e-5, 1e-5,  3e-5,  -1e-5, 2e-5,   -1e-5,  1e-5,  2e-5,    -1e-5};
  const std::vector<rpc::RpcTerms> terms = GridTerms();
  std::vector<double> targets;
  targets.reserve(terms.size());
  for (const rpc::RpcTerms& t : terms) targets.push_back(truth.Value(t));
  const rpc::RationalFit fit = rpc::FitRational(terms, targets);
  EXPECT_EQ(fit.damping, 0.0);
  EXPECT_LT(fit.condition, rpc::kIllConditioned);
  for (size_t k = 0; k < 20; ++k) {
    EXPECT_NEAR(fit.function.num[k], truth.num[k], 1e-10) << "num " << k + 1;
    EXPECT_NEAR(fit.function.den[k], truth.den[k], 1e-10) << "den " << k + 1;
  }
}

// A cubic target (an affine camera's line, say) leaves the denominator undetermined: every
// denominator column is the target times a term, which the numerator's terms span. Undamped the fit
// is refused; with the damping, as the host fits, it is the cubic itself, its denominator 1.
TEST(RationalFit, DampsTheDenominatorOfATargetThatIsACubic) {
  const std::vector<rpc::RpcTerms> terms = GridTerms();
  std::vector<double> targets;
  targets.reserve(terms.size());
  for (const rpc::RpcTerms& t : terms) targets.push_back(0.3 + 0.9 * t[1] - 0.1 * t[2] + 0.05 * t[3] + 0.02 * t[7]);
  EXPECT_THROW(rpc::FitRational(terms, targets, rpc::Damping::kNone), std::invalid_argument);
  const rpc::RationalFit fit = rpc::FitRational(terms, targets);
  EXPECT_GT(fit.condition, rpc::kIllConditioned);
  EXPECT_EQ(fit.damping, 1.0 / rpc::kIllConditioned);
  for (size_t p = 0; p < terms.size(); ++p) EXPECT_NEAR(fit.function.Value(terms[p]), targets[p], 1e-12);
  for (size_t k = 1; k < 20; ++k) EXPECT_NEAR(fit.function.den[k], 0.0, 1e-9) << "den " << k + 1;
}

// The least denominator over the box -1 .. 1 of each variable, found on the grid's corners and planes.
TEST(RationalFit, FindsTheLeastDenominatorInTheBox) {
  rpc::RationalFunction f;
  f.den[0] = 1.0;
  EXPECT_EQ(rpc::LeastDenominatorInBox(f), 1.0);
  f.den[1] = 0.7;  // 1 + 0.7 x: least at x = -1
  EXPECT_NEAR(rpc::LeastDenominatorInBox(f), 0.3, 1e-15);
  f.den[9] = -0.4;  // and - 0.4 h^2: least at h = +-1
  EXPECT_NEAR(rpc::LeastDenominatorInBox(f), -0.1, 1e-15);
}

TEST(RationalFit, RefusesFewerPointsThanUnknownsAndTargetsThatDoNotMatch) {
  const std::vector<rpc::RpcTerms> terms = GridTerms();
  const std::vector<double> targets(terms.size(), 1.0);
  EXPECT_THROW(rpc::FitRational(std::span(terms).first(38), std::span(targets).first(38)), std::invalid_argument);
  EXPECT_THROW(rpc::FitRational(terms, std::span(targets).first(100)), std::invalid_argument);
}

}  // namespace
