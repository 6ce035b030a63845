// The attitude's rotations: quaternion to matrix, the record's three angles and the matrix rebuilt
// from them, and the quaternion of a matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/geometry/rotation.h"

namespace {

using geometry::Matrix3;
using geometry::Quaternion;

double WorstDifference(const Matrix3& a, const Matrix3& b) {
  double worst = 0.0;
  for (int k = 0; k < 9; ++k) worst = std::max(worst, std::fabs(a[k] - b[k]));
  return worst;
}

// Random quaternions, normal in each component, so every attitude is as likely as any other; and a
// family squeezed towards cos(angle2) = 0, where the angles stop fixing the matrix.
TEST(Rotation, AnglesRebuildTheQuaternionsMatrix) {
  std::mt19937_64 random(20240615);
  std::normal_distribution<double> normal;
  int tested = 0;
  for (int i = 0; i < 200000; ++i) {
    Quaternion q = {normal(random), normal(random), normal(random), normal(random)};
    if (i % 4 == 0) {
      // e02 = 2(bd + ac) near +-1: a = d, b = c nearly, with a small disturbance.
      const double e = std::pow(10.0, -3.0 * std::uniform_real_distribution<double>(0.0, 1.0)(random));
      q = {q[0], q[1], q[1] + e * q[2], q[0] + e * q[3]};
    }
    const Matrix3 m = geometry::QuaternionMatrix(q);
    const geometry::AttitudeAngles angles = geometry::AnglesOfMatrix(m);
    if (!(std::fabs(std::cos(angles.angle2)) > 1e-3)) continue;
    ++tested;
    const Matrix3 rebuilt = geometry::MatrixOfAngles(angles);
    ASSERT_LT(WorstDifference(rebuilt, m), 1e-12) << "quaternion " << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
  }
  EXPECT_GT(tested, 150000);
}

TEST(Rotation, RebuiltMatrixIsARotation) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> angle(-M_PI, M_PI);
  for (int i = 0; i < 1000; ++i) {
    const geometry::AttitudeAngles a = {angle(random), angle(random) / 2.0 * 0.999, angle(random)};
    const Matrix3 m = geometry::MatrixOfAngles(a);
    // M M^T = I and det = +1.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        const double dot = m[3 * r] * m[3 * c] + m[3 * r + 1] * m[3 * c + 1] + m[3 * r + 2] * m[3 * c + 2];
        EXPECT_NEAR(dot, r == c ? 1.0 : 0.0, 1e-14);
      }
    }
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1.0, 1e-14);
    // And the angles come back.
    const geometry::AttitudeAngles back = geometry::AnglesOfMatrix(m);
    EXPECT_NEAR(back.angle1, a.angle1, 1e-12);
    EXPECT_NEAR(back.angle2, a.angle2, 1e-12);
    EXPECT_NEAR(back.angle3, a.angle3, 1e-12);
  }
}

// Each of Shepperd's four branches: near the identity and near a half turn about each axis.
TEST(Rotation, QuaternionOfMatrixInverts) {
  const Quaternion cases[] = {{1, 1e-3, -2e-3, 3e-3}, {1e-3, 1, 0.2, -0.1},   {-2e-3, 0.1, 1, 0.3},
                              {3e-3, -0.2, 0.1, 1},   {0.5, -0.5, 0.5, -0.5}, {-0.9, 0.1, 0.3, 0.2}};
  for (const Quaternion& q : cases) {
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const double sign = q[0] < 0.0 ? -1.0 : 1.0;
    const Quaternion back = geometry::QuaternionOfMatrix(geometry::QuaternionMatrix(q));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], sign * q[k] / n, 1e-15) << "component " << k;
  }
}

}  // namespace
