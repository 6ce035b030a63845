// The RPC fit's mathematics (host/rpc/rpc_fit.h), shared by the simulator and the host. Its least
// squares: exact solutions come back, an overdetermined fit is the one of the normal equations,
// badly scaled columns do not matter, and dependent columns are refused.
#include "host/rpc/rpc_fit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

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
}

}  // namespace
