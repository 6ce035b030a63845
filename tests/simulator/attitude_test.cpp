// Rotations and the attitude of a scene: quaternion conventions, pointing by roll and pitch, and
// the attitudes the documents carry (PHR polynomials, PNEO lists) against the model's own.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/simulator/document_values.h"
#include "tools/simulator/attitude_polynomials.h"
#include "tools/simulator/dimap_writer.h"
#include "tools/simulator/pointing.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/viewing_angles.h"

namespace simulator_test {
namespace {

using simulator::Quaternion;
using simulator::Vec3;

constexpr double kDegree = std::numbers::pi / 180.0;

double Distance(const Quaternion& a, const Quaternion& b) {
  return std::sqrt((a.q0 - b.q0) * (a.q0 - b.q0) + (a.q1 - b.q1) * (a.q1 - b.q1) + (a.q2 - b.q2) * (a.q2 - b.q2) +
                   (a.q3 - b.q3) * (a.q3 - b.q3));
}

TEST(Rotation, QuaternionWithScalarFirstTurnsVectorsActively) {
  // 90 degrees about the third axis takes the first axis to the second.
  const Quaternion q{std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)};
  const Vec3 turned = simulator::Apply(simulator::RotationFromQuaternion(q), {1.0, 0.0, 0.0});
  EXPECT_NEAR(turned.x, 0.0, 1e-15);
  EXPECT_NEAR(turned.y, 1.0, 1e-15);
  EXPECT_NEAR(turned.z, 0.0, 1e-15);
  const Vec3 about = simulator::Apply(simulator::AxisRotation(2, std::numbers::pi / 2), {1.0, 0.0, 0.0});
  EXPECT_NEAR(about.y, 1.0, 1e-15);
}

TEST(Rotation, QuaternionOfAMatrixGivesTheMatrixBackOnEveryBranch) {
  // The first four take each branch of the conversion; the others are general rotations.
  const Quaternion cases[] = {{1, 0, 0, 0},
                              {0, 1, 0, 0},
                              {0, 0, 1, 0},
                              {0, 0, 0, 1},
                              {0.1, -0.7, 0.5, 0.2},
                              {-0.3, 0.1, 0.2, -0.9},
                              {0.16, 0.93, 0.12, -0.31}};
  for (Quaternion q : cases) {
    const double n = std::sqrt(q.q0 * q.q0 + q.q1 * q.q1 + q.q2 * q.q2 + q.q3 * q.q3);
    q = {q.q0 / n, q.q1 / n, q.q2 / n, q.q3 / n};
    const Quaternion back = simulator::QuaternionFromRotation(simulator::RotationFromQuaternion(q));
    EXPECT_GE(back.q0, 0.0);
    EXPECT_LT(Distance(back, simulator::AlignedWith(q, back)), 1e-15 * 10);
  }
}

TEST(Pointing, ZeroRollAndPitchLookAtTheGeocentreAndRollTurnsTheBoresightAcrossTrack) {
  simulator::SceneConfig config = simulator::SamplePhrConfig();
  config.rollDeg = 0.0;
  config.pitchDeg = 0.0;
  const auto nadir = simulator::MakeScene(config);
  const auto state = simulator::StateAtTime(nadir, 0.3);
  const Vec3 boresight = simulator::Apply(simulator::AttitudeAt(nadir, 0.3), {0.0, 0.0, 1.0});
  EXPECT_LT(simulator::Norm(boresight + simulator::Normalized(state.position)), 1e-14);

  // A detector with zero look angles sees exactly roll across track; pitch appears along track
  // as seen in the rolled plane.
  config.rollDeg = 8.0;
  config.pitchDeg = 3.0;
  config.firstDetectorColumn = 1;
  config.detectorLookAngles = {0.0, 1e-7, 0.0, 0.0};
  const auto tilted = simulator::MakeScene(config);
  const auto angles = simulator::ViewingAnglesOfPixel(tilted, 100.0, 1.0);
  EXPECT_NEAR(angles.acrossTrack, 8.0, 1e-12);
  EXPECT_NEAR(angles.alongTrack, std::atan(std::tan(3.0 * kDegree) / std::cos(8.0 * kDegree)) / kDegree, 1e-12);
  EXPECT_GT(angles.incidence, angles.viewing);  // the Earth curves away from the line of sight
}

TEST(Pointing, PositiveRollLooksLeftOfTheTrackWhichIsEastOnADescendingPass) {
  for (double roll : {8.0, -10.0}) {
    simulator::SceneConfig config = simulator::SamplePhrConfig();
    config.rollDeg = roll;
    config.pitchDeg = 0.0;
    const auto scene = simulator::MakeScene(config);
    const auto center =
        simulator::GroundPointOfPixel(scene, simulator::MiddleOf(config.rows), simulator::MiddleOf(config.columns));
    if (roll > 0)
      EXPECT_GT(center.lonDeg, config.subSatelliteLonDeg + 0.5);
    else
      EXPECT_LT(center.lonDeg, config.subSatelliteLonDeg - 0.5);
  }
}

// The sample scene and the longest PHR scene pleiades-simulate accepts (10 s).
TEST(PhrAttitudes, CubicPolynomialsReproduceTheModelAttitudeOverTheScene) {
  for (int32_t rows : {12000, 136000}) {
    simulator::SceneConfig config = simulator::SamplePhrConfig();
    config.rows = rows;
    const auto scene = simulator::MakeScene(config);
    const auto p = simulator::FitAttitudePolynomials(scene, 3);
    const double duration = simulator::LineTime(scene, scene.config.rows);
    for (double t = -0.2; t <= duration + 0.2; t += duration / 50.0) {
      const Quaternion model = simulator::AttitudeQuaternionAt(scene, t);
      EXPECT_LT(Distance(simulator::EvaluateAttitudePolynomials(p, scene, t), model), 1e-10)
          << "rows " << rows << " t " << t;
    }
    // The polynomial time stays within [-1, 1] over the scene.
    const double startOfDay = static_cast<double>(scene.config.start.microsOfDay) * 1e-6;
    EXPECT_LE(std::fabs((startOfDay - p.offset) / p.scale), 1.0);
    EXPECT_LE(std::fabs((startOfDay + duration - p.offset) / p.scale), 1.0);
  }
}

// The document route: the written OFFSET, SCALE and coefficients (evaluated on seconds of the day
// of START), or the written list, give the model attitude back.
TEST(DocumentAttitudes, WrittenAttitudesGiveTheModelAttitudeBack) {
  for (const auto& config : {simulator::SamplePhrConfig(), simulator::SamplePneoConfig()}) {
    const auto scene = simulator::MakeScene(config);
    const DocumentValues d = ReadDocumentValues(simulator::WriteDimapDocument(scene));
    EXPECT_EQ(d.polynomialAttitudes, config.sensor == simulator::Sensor::Phr);
    const double duration = simulator::LineTime(scene, config.rows);
    for (double t = 0.0; t <= duration; t += duration / 40.0) {
      const Quaternion model = simulator::AttitudeQuaternionAt(scene, t);
      EXPECT_LT(Distance(DocumentAttitude(d, t), model), 1e-10) << d.profile << " t " << t;
    }
  }
}

TEST(DocumentAttitudes, ListedQuaternionsAreUnitAndVarySmoothly) {
  simulator::SceneConfig config = simulator::SamplePneoConfig();
  config.quaternionCount = 500;
  const DocumentValues d = ReadDocumentValues(simulator::WriteDimapDocument(simulator::MakeScene(config)));
  ASSERT_EQ(d.quaternions.size(), 500u);
  for (size_t i = 0; i < d.quaternions.size(); ++i) {
    const Quaternion& q = d.quaternions[i].q;
    EXPECT_NEAR(q.q0 * q.q0 + q.q1 * q.q1 + q.q2 * q.q2 + q.q3 * q.q3, 1.0, 1e-15 * 8);
    if (i > 0) {
      EXPECT_GT(d.quaternions[i].t, d.quaternions[i - 1].t);
      EXPECT_LT(Distance(q, d.quaternions[i - 1].q), 1e-4);  // no sign flip between neighbours
    }
  }
  // The list covers the scene with a margin on both sides.
  EXPECT_LT(d.quaternions.front().t, 0.0);
  EXPECT_GT(d.quaternions.back().t, (config.rows - 1) * config.linePeriod);
}

}  // namespace
}  // namespace simulator_test
