// The attitude of a sample: the quaternion polynomials of a document, evaluated by Horner's rule,
// and the three angles of a quaternion as the host's pushbroom model takes them.
//
// Every operation is written out in the order the host's own model uses, so that the host gets the
// same doubles it would compute itself; model/CMakeLists.txt keeps the compiler from fusing them.
#ifndef PLEIADES_MODEL_ATTITUDE_H
#define PLEIADES_MODEL_ATTITUDE_H

#include "platform/generic_parameters_library.h"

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

// The quaternions of many sample times, one array a component (the sample table's 201 times).
struct QuaternionColumns {
  double* q0;
  double* q1;
  double* q2;
  double* q3;
};

// What QuaternionToAngles gives to the mathematical library, one array an argument: angle1 =
// atan2(y1[k], x1[k]), angle2 = asin(sine2[k]), angle3 = atan2(y3[k], x3[k]).
struct AngleArgumentColumns {
  double* y1;
  double* x1;
  double* sine2;
  double* y3;
  double* x3;
};

// In:  count; times[0..count−1] (seconds from the reference time); referenceSecondsOfDay; the six
//      coefficients of each component, constant term first.
// Out: q.q0[k] .. q.q3[k] = EvaluateQuintic of each component at ((times[k] + referenceSecondsOfDay)
//      − offset) / scale: for every k the very operations of the scalar evaluation, several k at once.
void EvaluateQuinticColumns(int count, const double* times, double referenceSecondsOfDay, double offset, double scale,
                            const double q0Coeffs[6], const double q1Coeffs[6], const double q2Coeffs[6],
                            const double q3Coeffs[6], const QuaternionColumns& q) noexcept;

// In:  count quaternions in q. Out: the arguments of their three angles in arguments, for every k
//      those that QuaternionToAngles computes of the same quaternion, several k at once.
void AngleArgumentsOf(int count, const QuaternionColumns& q, const AngleArgumentColumns& arguments) noexcept;

// In:  count arguments. Out: angle1, angle2 and angle3 of samples[0..count−1], by the mathematical
//      library's atan2 and asin, exactly as QuaternionToAngles calls them.
void AnglesOfArguments(int count, const AngleArgumentColumns& arguments, GenericSample* samples) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_ATTITUDE_H
