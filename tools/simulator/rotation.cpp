/*
 * Holds the matrix and quaternion arithmetic behind the scene's attitudes. Matrices act on column
 * vectors, so in a product the right factor is applied first. Quaternions and matrices convert
 * both ways, and since q and -q are the same rotation, the sign is settled in two places:
 * QuaternionFromRotation prefers a non-negative scalar part, and AlignedWith follows a given
 * reference.
 */
#include "tools/simulator/rotation.h"

#include <cmath>

namespace simulator {

Matrix3 MatrixFromColumns(Vec3 a, Vec3 b, Vec3 c) {
  Matrix3 r;
  const Vec3 columns[3] = {a, b, c};
  for (int j = 0; j < 3; ++j) {
    r.m[0][j] = columns[j].x;
    r.m[1][j] = columns[j].y;
    r.m[2][j] = columns[j].z;
  }
  return r;
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

Vec3 Apply(const Matrix3& r, Vec3 v) {
  return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z, r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
          r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

Matrix3 Transposed(const Matrix3& r) {
  Matrix3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = r.m[j][i];
  return t;
}

Matrix3 AxisRotation(int axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // The other two axes are taken in cyclic order, which gives the right-handed sign for all three.
  // For axis 1, i is 2 and j is 0, so +sin lands in m[0][2] and -sin in m[2][0].
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  Matrix3 r;
  r.m[axis][axis] = 1.0;
  r.m[i][i] = c;
  r.m[i][j] = -s;
  r.m[j][i] = s;
  r.m[j][j] = c;
  return r;
}

Matrix3 RotationFromQuaternion(const Quaternion& q) {
  // The quaternion is not normalised here: one of length k would give the rotation scaled by k
  // squared.
  const double a = q.q0, b = q.q1, c = q.q2, d = q.q3;
  Matrix3 r;
  r.m[0][0] = a * a + b * b - c * c - d * d;
  r.m[0][1] = 2.0 * (b * c - a * d);
  r.m[0][2] = 2.0 * (b * d + a * c);
  r.m[1][0] = 2.0 * (b * c + a * d);
  r.m[1][1] = a * a - b * b + c * c - d * d;
  r.m[1][2] = 2.0 * (c * d - a * b);
  r.m[2][0] = 2.0 * (b * d - a * c);
  r.m[2][1] = 2.0 * (c * d + a * b);
  r.m[2][2] = a * a - b * b - c * c + d * d;
  return r;
}

// Shepperd's method: divide by the largest of the four candidate magnitudes, which keeps the
// result accurate for every rotation.
Quaternion QuaternionFromRotation(const Matrix3& r) {
  const auto& m = r.m;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  // Comparing these four values ranks the squared components: 4 q0² is 1 + trace and 4 q1² is 1 +
  // 2 m[0][0] - trace, so q1 outweighs q0 exactly when m[0][0] exceeds the trace.
  const double candidates[4] = {trace, m[0][0], m[1][1], m[2][2]};
  int largest = 0;
  for (int k = 1; k < 4; ++k)
    if (candidates[k] > candidates[largest]) largest = k;
  Quaternion q;
  if (largest == 0) {
    // In each branch s is four times the size of the chosen component. A half turn about the third
    // axis has the diagonal -1, -1, 1 and so 1 + trace = 0, which could not be divided by; the
    // last branch handles it with s = 4 and gives (0, 0, 0, 1).
    const double s = 2.0 * std::sqrt(1.0 + trace);
    q = {0.25 * s, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
  } else if (largest == 1) {
    const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
    q = {(m[2][1] - m[1][2]) / s, 0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
  } else if (largest == 2) {
    const double s = 2.0 * std::sqrt(1.0 - m[0][0] + m[1][1] - m[2][2]);
    q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s};
  } else {
    const double s = 2.0 * std::sqrt(1.0 - m[0][0] - m[1][1] + m[2][2]);
    q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s};
  }
  return q.q0 < 0.0 ? Quaternion{-q.q0, -q.q1, -q.q2, -q.q3} : q;
}

Quaternion AlignedWith(const Quaternion& q, const Quaternion& reference) {
  // A negative dot product means the two lie in opposite hemispheres. Aligning each quaternion of
  // a sequence with its neighbour keeps the components free of sign jumps, which a polynomial fit
  // or an interpolation needs.
  const double dot = q.q0 * reference.q0 + q.q1 * reference.q1 + q.q2 * reference.q2 + q.q3 * reference.q3;
  return dot < 0.0 ? Quaternion{-q.q0, -q.q1, -q.q2, -q.q3} : q;
}

}  // namespace simulator
