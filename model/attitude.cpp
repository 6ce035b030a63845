// The quaternion polynomials and the three attitude angles of a quaternion.
#include "model/attitude.h"

#include <cmath>

namespace pleiades {

namespace {
// Rounding can put the sine of a valid attitude a few ulps past ±1; NaN passes through.
double ClampToUnit(double value) noexcept {
  if (value > 1.0) return 1.0;
  if (value < -1.0) return -1.0;
  return value;
}
}  // namespace

void QuaternionToAngles(double q0, double q1, double q2, double q3, double* angle1, double* angle2,
                        double* angle3) noexcept {
  const double s = ((q0 * q0 + q1 * q1) + q2 * q2) + q3 * q3;
  if (s != 1.0) {
    const double n = std::sqrt(s);
    q1 = q1 / n;
    q2 = q2 / n;
    q3 = q3 / n;
    q0 = q0 / n;
  }
  const double a = q0, b = q1, c = q2, d = q3;
  const double e00 = ((a * a + b * b) - c * c) - d * d;
  const double e01 = 2.0 * (b * c - a * d);
  const double e02 = 2.0 * (b * d + a * c);
  const double e12 = 2.0 * (c * d - a * b);
  const double e22 = ((a * a - b * b) - c * c) + d * d;
  *angle1 = std::atan2(e12, -e22);
  *angle2 = std::asin(ClampToUnit(-e02));
  *angle3 = std::atan2(e00, -e01);
}

}  // namespace pleiades
