/*
 * Converts attitudes between three angles, rotation matrices and quaternions, with functions that
 * share no state. MakeSensorModel takes each sample's angles through a matrix to a quaternion, and
 * StateAtTime interpolates those quaternions and returns to a matrix through QuaternionMatrix.
 * Element order and signs must therefore agree across the functions.
 */
#include "host/geometry/rotation.h"

#include <cmath>

namespace geometry {

Matrix3 QuaternionMatrix(const Quaternion& q) noexcept {
  // The matrix of q / |q|, written with 2 / |q|^2 so that no square root is needed.
  const double a = q[0], b = q[1], c = q[2], d = q[3];
  // Interpolated quaternions are not unit length, so this scale matters: (1, 1, 0, 0) gives s = 1
  // and a quarter turn about the first axis.
  const double s = 2.0 / (a * a + b * b + c * c + d * d);
  return {1.0 - s * (c * c + d * d), s * (b * c - a * d),       s * (b * d + a * c),
          s * (b * c + a * d),       1.0 - s * (b * b + d * d), s * (c * d - a * b),
          s * (b * d - a * c),       s * (c * d + a * b),       1.0 - s * (b * b + c * c)};
}

AttitudeAngles AnglesOfMatrix(const Matrix3& m) noexcept {
  // asin keeps cos(angle2) non-negative, so that common factor leaves both atan2 quadrants
  // unchanged; at zero, angle1 and angle3 are lost.
  return {std::atan2(m[5], -m[8]), std::asin(-m[2]), std::atan2(m[0], -m[1])};
}

Matrix3 MatrixOfAngles(const AttitudeAngles& angles) noexcept {
  const double c1 = std::cos(angles.angle1), s1 = std::sin(angles.angle1);
  const double c2 = std::cos(angles.angle2), s2 = std::sin(angles.angle2);
  const double c3 = std::cos(angles.angle3), s3 = std::sin(angles.angle3);
  return {c2 * s3,
          -c2 * c3,
          -s2,
          -c1 * c3 + s1 * s2 * s3,
          -c1 * s3 - s1 * s2 * c3,
          s1 * c2,
          -s1 * c3 - c1 * s2 * s3,
          -s1 * s3 + c1 * s2 * c3,
          -c1 * c2};
}

Quaternion QuaternionOfMatrix(const Matrix3& m) noexcept {
  const double trace = m[0] + m[4] + m[8];
  Quaternion q;
  // The largest of the four squared components is computed directly, the others from it.
  if (trace >= m[0] && trace >= m[4] && trace >= m[8]) {
    // Here s is 4 q0, and m[7] - m[5] is 4 q0 q1, hence the divisions.
    const double s = 2.0 * std::sqrt(1.0 + trace);
    q = {0.25 * s, (m[7] - m[5]) / s, (m[2] - m[6]) / s, (m[3] - m[1]) / s};
  } else if (m[0] >= m[4] && m[0] >= m[8]) {
    // A half turn, diagonal (1, -1, -1), lands here: s = 4 gives (0, 1, 0, 0), where dividing by
    // q0 would fail.
    const double s = 2.0 * std::sqrt(1.0 + m[0] - m[4] - m[8]);
    q = {(m[7] - m[5]) / s, 0.25 * s, (m[1] + m[3]) / s, (m[2] + m[6]) / s};
  } else if (m[4] >= m[8]) {
    const double s = 2.0 * std::sqrt(1.0 - m[0] + m[4] - m[8]);
    q = {(m[2] - m[6]) / s, (m[1] + m[3]) / s, 0.25 * s, (m[5] + m[7]) / s};
  } else {
    const double s = 2.0 * std::sqrt(1.0 - m[0] - m[4] + m[8]);
    q = {(m[3] - m[1]) / s, (m[2] + m[6]) / s, (m[5] + m[7]) / s, 0.25 * s};
  }
  // q and -q give the same matrix; MakeSensorModel may flip the sign again to match the preceding
  // sample.
  if (q[0] < 0.0) {
    for (double& v : q) v = -v;
  }
  return q;
}

}  // namespace geometry
