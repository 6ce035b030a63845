// Rotations of the scene model as matrices and as unit quaternions.
//
// A quaternion is (q0, q1, q2, q3) with q0 the scalar part. RotationFromQuaternion gives the
// matrix R with v' = R v, the same matrix whose elements the plug-in reads when it turns a
// quaternion into angles, so a quaternion written by the simulator means the same rotation there.
#ifndef PLEIADES_SIMULATOR_ROTATION_H
#define PLEIADES_SIMULATOR_ROTATION_H

#include "tools/simulator/vector3.h"

namespace simulator {

// Row-major 3 x 3 matrix: m[row][column].
struct Matrix3 {
  double m[3][3] = {};
};

struct Quaternion {
  double q0 = 1.0, q1 = 0.0, q2 = 0.0, q3 = 0.0;
};

// The matrix whose columns are a, b, c.
Matrix3 MatrixFromColumns(Vec3 a, Vec3 b, Vec3 c);
// Product a b.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
// Product r v.
Vec3 Apply(const Matrix3& r, Vec3 v);
// Transpose, the inverse of a rotation.
Matrix3 Transposed(const Matrix3& r);
// Rotation by angle (radians) about the first, second or third axis: AxisRotation(k, a).
Matrix3 AxisRotation(int axis, double angle);

// Rotation matrix of a unit quaternion.
Matrix3 RotationFromQuaternion(const Quaternion& q);
// Unit quaternion of a rotation matrix (the one of the two with q0 >= 0).
Quaternion QuaternionFromRotation(const Matrix3& r);
// q or -q, whichever lies in the same hemisphere as reference (same rotation either way).
Quaternion AlignedWith(const Quaternion& q, const Quaternion& reference);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_ROTATION_H
