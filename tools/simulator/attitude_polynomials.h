// The attitude of a scene as the four quaternion polynomials of a PHR document.
//
// Each component is a polynomial of u = (seconds of the reference day - offset) / scale, the
// reference day being that of row 1. The offset is the middle line's time rounded to 1/32 s, the
// scale half the scene's duration plus 0.25 s, rounded up to 1/16 s, so that u stays within about
// [-1, 1] over the scene.
#ifndef PLEIADES_SIMULATOR_ATTITUDE_POLYNOMIALS_H
#define PLEIADES_SIMULATOR_ATTITUDE_POLYNOMIALS_H

#include <array>
#include <vector>

#include "tools/simulator/rotation.h"
#include "tools/simulator/scene.h"

namespace simulator {

struct AttitudePolynomials {
  double offset = 0.0;  // seconds from midnight of the day of row 1
  double scale = 1.0;   // seconds
  int degree = 0;
  std::array<std::vector<double>, 4> coefficients;  // q0..q3, constant term first
};

// Least-squares fit of the scene's attitude quaternions, of degree `degree`, over the scene and
// 0.25 s beyond either end.
AttitudePolynomials FitAttitudePolynomials(const Scene& scene, int degree);

// The polynomials' quaternion (not renormalised) at time t on the scene's time axis.
Quaternion EvaluateAttitudePolynomials(const AttitudePolynomials& p, const Scene& scene, double t);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_ATTITUDE_POLYNOMIALS_H
