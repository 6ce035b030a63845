// The quaternion polynomials and the three attitude angles of a quaternion.
#include "model/attitude.h"

#include <cmath>

#include "model/vector_clones.h"

namespace pleiades {

namespace {

// Rounding can put the sine of a valid attitude a few ulps past ±1; NaN passes through.
double ClampToUnit(double value) noexcept {
  const double below = value > 1.0 ? 1.0 : value;
  return below < -1.0 ? -1.0 : below;
}

struct AngleArguments {
  double y1, x1, sine2, y3, x3;
};

// The arithmetic of QuaternionToAngles up to the mathematical library, shared by the scalar routine
// and the columns. Branch-free, so that a loop over many quaternions runs them side by side. A
// quaternion whose squares sum to exactly 1.0 is to keep its components unchanged; it is divided all
// the same, by sqrt(1.0), which is exactly 1.0, and a division by 1.0 gives every double back.
[[gnu::always_inline]] inline AngleArguments ArgumentsOf(double q0, double q1, double q2, double q3) noexcept {
  const double s = ((q0 * q0 + q1 * q1) + q2 * q2) + q3 * q3;
  const double n = std::sqrt(s);
  const double a = q0 / n;
  const double b = q1 / n;
  const double c = q2 / n;
  const double d = q3 / n;
  const double e00 = ((a * a + b * b) - c * c) - d * d;
  const double e01 = 2.0 * (b * c - a * d);
  const double e02 = 2.0 * (b * d + a * c);
  const double e12 = 2.0 * (c * d - a * b);
  const double e22 = ((a * a - b * b) - c * c) + d * d;
  return {e12, -e22, ClampToUnit(-e02), e00, -e01};
}

}  // namespace

void QuaternionToAngles(double q0, double q1, double q2, double q3, double* angle1, double* angle2,
                        double* angle3) noexcept {
  const AngleArguments arguments = ArgumentsOf(q0, q1, q2, q3);
  *angle1 = std::atan2(arguments.y1, arguments.x1);
  *angle2 = std::asin(arguments.sine2);
  *angle3 = std::atan2(arguments.y3, arguments.x3);
}

namespace {

// The loops of the columns, on arrays that do not overlap.
[[gnu::always_inline]] inline void EvaluateQuinticLoop(int count, const double* __restrict times, double secondsOfDay,
                                                       double offset, double scale, const double* __restrict c0,
                                                       const double* __restrict c1, const double* __restrict c2,
                                                       const double* __restrict c3, double* __restrict out0,
                                                       double* __restrict out1, double* __restrict out2,
                                                       double* __restrict out3) noexcept {
  // The coefficients as values of their own, which the loop does not read from memory again.
  double k0[6], k1[6], k2[6], k3[6];
  for (int i = 0; i < 6; ++i) {
    k0[i] = c0[i];
    k1[i] = c1[i];
    k2[i] = c2[i];
    k3[i] = c3[i];
  }
  for (int k = 0; k < count; ++k) {
    const double u = ((times[k] + secondsOfDay) - offset) / scale;
    out0[k] = EvaluateQuintic(k0, u);
    out1[k] = EvaluateQuintic(k1, u);
    out2[k] = EvaluateQuintic(k2, u);
    out3[k] = EvaluateQuintic(k3, u);
  }
}

[[gnu::always_inline]] inline void AngleArgumentsLoop(int count, const double* __restrict q0,
                                                      const double* __restrict q1, const double* __restrict q2,
                                                      const double* __restrict q3, double* __restrict y1,
                                                      double* __restrict x1, double* __restrict sine2,
                                                      double* __restrict y3, double* __restrict x3) noexcept {
  for (int k = 0; k < count; ++k) {
    const AngleArguments of = ArgumentsOf(q0[k], q1[k], q2[k], q3[k]);
    y1[k] = of.y1;
    x1[k] = of.x1;
    sine2[k] = of.sine2;
    y3[k] = of.y3;
    x3[k] = of.x3;
  }
}

}  // namespace

PLEIADES_VECTOR_CLONES
void EvaluateQuinticColumns(int count, const double* times, double referenceSecondsOfDay, double offset, double scale,
                            const double q0Coeffs[6], const double q1Coeffs[6], const double q2Coeffs[6],
                            const double q3Coeffs[6], const QuaternionColumns& q) noexcept {
  EvaluateQuinticLoop(count, times, referenceSecondsOfDay, offset, scale, q0Coeffs, q1Coeffs, q2Coeffs, q3Coeffs, q.q0,
                      q.q1, q.q2, q.q3);
}

PLEIADES_VECTOR_CLONES
void AngleArgumentsOf(int count, const QuaternionColumns& q, const AngleArgumentColumns& arguments) noexcept {
  AngleArgumentsLoop(count, q.q0, q.q1, q.q2, q.q3, arguments.y1, arguments.x1, arguments.sine2, arguments.y3,
                     arguments.x3);
}

void AnglesOfArguments(int count, const AngleArgumentColumns& arguments, GenericSample* samples) noexcept {
  for (int k = 0; k < count; ++k) {
    samples[k].angle1 = std::atan2(arguments.y1[k], arguments.x1[k]);
    samples[k].angle2 = std::asin(arguments.sine2[k]);
    samples[k].angle3 = std::atan2(arguments.y3[k], arguments.x3[k]);
  }
}

}  // namespace pleiades
