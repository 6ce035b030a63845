// The attitude of a sample: the quaternion polynomials of a document, evaluated by Horner's rule,
// and the three angles of a quaternion as the host's pushbroom model takes them.
//
// Every operation is written out in the order the host's own model uses, so that the host gets the
// same doubles it would compute itself; model/CMakeLists.txt keeps the compiler from fusing them.
#ifndef PLEIADES_MODEL_ATTITUDE_H
#define PLEIADES_MODEL_ATTITUDE_H

namespace pleiades {

// In:  c[0..5], coefficients with the constant term first; x.
// Result: c0 + x·(c1 + x·(c2 + x·(c3 + x·(c4 + x·c5)))), by Horner's rule from c5 down.
// Inline, so that the sample table's four evaluations at one time run side by side.
inline double EvaluateQuintic(const double c[6], double x) noexcept {
  double r = x * c[5];
  r = c[4] + r;
  r = x * r;
  r = c[3] + r;
  r = x * r;
  r = c[2] + r;
  r = x * r;
  r = c[1] + r;
  r = x * r;
  r = c[0] + r;
  return r;
}

// In:  q0 (scalar part), q1, q2, q3; normalised first unless their squares sum to exactly 1.0.
// Out: *angle1 = atan2(e12, −e22), *angle2 = asin(−e02), *angle3 = atan2(e00, −e01), with e the
//      rotation matrix of the quaternion. The asin argument is clamped to [−1, 1], so rounding in a
//      unit quaternion cannot turn a valid attitude into NaN; a NaN input still gives NaN.
void QuaternionToAngles(double q0, double q1, double q2, double q3, double* angle1, double* angle2,
                        double* angle3) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_ATTITUDE_H
