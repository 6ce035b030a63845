/*
 * Samples the scene's attitude quaternion at evenly spaced times, fits one polynomial to each
 * component, and evaluates the four again at a given time. The fit and the evaluation map scene
 * time to u with the same expression, so a change to one must be made in the other.
 */
#include "tools/simulator/attitude_polynomials.h"

#include <cmath>

#include "tools/simulator/polynomial_fit.h"

namespace simulator {
namespace {

constexpr double kMargin = 0.25;  // seconds fitted beyond either end of the scene
constexpr int kFitPoints = 101;

double StartSecondsOfDay(const Scene& scene) { return static_cast<double>(scene.config.start.microsOfDay) * 1e-6; }

}  // namespace

AttitudePolynomials FitAttitudePolynomials(const Scene& scene, int degree) {
  AttitudePolynomials p;
  p.degree = degree;
  const double duration = LineTime(scene, scene.config.rows);
  // For example 36005.02 s times 32 is 1152160.64, which rounds to 1152161 and gives 36005.03125.
  p.offset = std::round((StartSecondsOfDay(scene) + MiddleTime(scene)) * 32.0) / 32.0;
  // A duration of 1.9 s gives 1.2 s, or 19.2 sixteenths, rounded up to 20: a scale of 1.25.
  p.scale = std::ceil((0.5 * duration + kMargin) * 16.0) / 16.0;

  std::vector<double> us;
  std::array<std::vector<double>, 4> components;
  for (int k = 0; k < kFitPoints; ++k) {
    // Dividing by kFitPoints - 1 puts k = 0 at -0.25 s and k = 100 at duration + 0.25 s.
    const double t = -kMargin + (duration + 2.0 * kMargin) * k / (kFitPoints - 1);
    const Quaternion q = AttitudeQuaternionAt(scene, t);
    us.push_back((StartSecondsOfDay(scene) + t - p.offset) / p.scale);
    components[0].push_back(q.q0);
    components[1].push_back(q.q1);
    components[2].push_back(q.q2);
    components[3].push_back(q.q3);
  }
  for (int c = 0; c < 4; ++c) p.coefficients[c] = FitPolynomial(us, components[c], degree);
  return p;
}

Quaternion EvaluateAttitudePolynomials(const AttitudePolynomials& p, const Scene& scene, double t) {
  const double u = (StartSecondsOfDay(scene) + t - p.offset) / p.scale;
  return {EvaluatePolynomial(p.coefficients[0], u), EvaluatePolynomial(p.coefficients[1], u),
          EvaluatePolynomial(p.coefficients[2], u), EvaluatePolynomial(p.coefficients[3], u)};
}

}  // namespace simulator
