// Rotations of the attitude: the matrix of a scalar-first unit quaternion, the three angles the
// record keeps of it and the matrix rebuilt from them, and the quaternion of a rotation matrix.
// Matrices are row-major, m[3 * i + j] = e_ij.
#ifndef PLEIADES_HOST_GEOMETRY_ROTATION_H
#define PLEIADES_HOST_GEOMETRY_ROTATION_H

#include <array>

namespace geometry {

using Matrix3 = std::array<double, 9>;
using Quaternion = std::array<double, 4>;  // q0 (scalar), q1, q2, q3

struct AttitudeAngles {
  double angle1, angle2, angle3;  // radians
};

// In: q, any non-zero quaternion (normalised here). Out: its rotation matrix.
Matrix3 QuaternionMatrix(const Quaternion& q) noexcept;

// In: a rotation matrix. Out: angle1 = atan2(e12, -e22), angle2 = asin(-e02), angle3 = atan2(e00, -e01).
AttitudeAngles AnglesOfMatrix(const Matrix3& m) noexcept;

// In: the three angles. Out: the one rotation matrix (orthonormal, determinant +1) whose e00, e01,
// e02, e12 and e22 give those angles back. Row 0 is (c2 s3, -c2 c3, -s2) and column 2 is
// (-s2, s1 c2, -c1 c2) (ci, si: cosine and sine of angle i); rows 1 and 2 complete them, which
// is the product Rx(angle1 + pi) Ry(-angle2) Rz(pi/2 - angle3). Defined only where cos(angle2) != 0.
Matrix3 MatrixOfAngles(const AttitudeAngles& angles) noexcept;

// In: a rotation matrix. Out: its unit quaternion, q0 >= 0 (Shepperd's method, stable everywhere).
Quaternion QuaternionOfMatrix(const Matrix3& m) noexcept;

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_ROTATION_H
