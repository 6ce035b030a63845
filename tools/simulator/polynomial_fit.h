// Least-squares polynomials, constant term first.
#ifndef PLEIADES_SIMULATOR_POLYNOMIAL_FIT_H
#define PLEIADES_SIMULATOR_POLYNOMIAL_FIT_H

#include <span>
#include <vector>

namespace simulator {

// Coefficients c0..c_degree minimising the squared residuals of sum c_k x^k against ys at xs.
// Keep xs within about [-1, 1]: the normal equations are solved directly.
std::vector<double> FitPolynomial(std::span<const double> xs, std::span<const double> ys, int degree);
// Value of the polynomial with coefficients c (constant term first) at x.
double EvaluatePolynomial(std::span<const double> c, double x);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_POLYNOMIAL_FIT_H
