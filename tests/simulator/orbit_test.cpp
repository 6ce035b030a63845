// The orbit of a scene: height and speed of a Pleiades pass, a velocity that is the position's
// rate of change in the Earth-fixed frame, a sun-synchronous descending plane over the
// configured point.
#include "tools/simulator/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/scene.h"
#include "tools/simulator/wgs84.h"

namespace simulator_test {
namespace {

using simulator::Vec3;

constexpr double kDegree = std::numbers::pi / 180.0;

struct OrbitCase {
  const char* label;
  simulator::SceneConfig config;
  double minHeight, maxHeight;  // metres above the ellipsoid over the scene
  double inclinationDeg;        // of a sun-synchronous orbit of that height
};

void PrintTo(const OrbitCase& c, std::ostream* os) { *os << c.label; }

class OrbitTest : public testing::TestWithParam<OrbitCase> {};

TEST_P(OrbitTest, HeightAndSpeedAreThoseOfAPleiadesPass) {
  const auto scene = simulator::MakeScene(GetParam().config);
  for (double t = -150.0; t <= 150.0; t += 10.0) {
    const auto s = simulator::StateAtTime(scene, t);
    const double height = simulator::GeodeticFromEarthFixed(s.position).height;
    EXPECT_GT(height, GetParam().minHeight) << "t " << t;
    EXPECT_LT(height, GetParam().maxHeight) << "t " << t;
    // Earth-fixed speed: orbital speed less the ground's motion, 7.5 to 7.6 km/s (a retrograde
    // orbit moves against the ground).
    EXPECT_GT(simulator::Norm(s.velocity), 7000.0) << "t " << t;
    EXPECT_LT(simulator::Norm(s.velocity), 7700.0) << "t " << t;
  }
}

TEST_P(OrbitTest, VelocityIsTheRateOfChangeOfTheEarthFixedPosition) {
  const auto scene = simulator::MakeScene(GetParam().config);
  for (double t : {-100.0, 0.0, 0.5, 100.0}) {
    const double h = 0.01;
    const Vec3 rate = (1.0 / (2.0 * h)) *
                      (simulator::StateAtTime(scene, t + h).position - simulator::StateAtTime(scene, t - h).position);
    EXPECT_LT(simulator::Norm(rate - simulator::StateAtTime(scene, t).velocity), 1e-3) << "t " << t;
  }
}

TEST_P(OrbitTest, PlaneIsSunSynchronousAndThePassDescendsOverTheConfiguredPoint) {
  const auto& config = GetParam().config;
  const auto scene = simulator::MakeScene(config);
  const auto s = simulator::StateAtTime(scene, simulator::MiddleTime(scene));
  // Inertial velocity = Earth-fixed velocity + omega x r; the orbit normal gives the inclination.
  const Vec3 inertialVelocity = s.velocity + simulator::Cross({0.0, 0.0, simulator::kEarthRotationRate}, s.position);
  const Vec3 normal = simulator::Normalized(simulator::Cross(s.position, inertialVelocity));
  EXPECT_NEAR(std::acos(normal.z) / kDegree, GetParam().inclinationDeg, 0.01);
  EXPECT_LT(s.velocity.z, 0.0);
  const Vec3 p = s.position;
  EXPECT_NEAR(std::atan2(p.z, std::hypot(p.x, p.y)) / kDegree, config.subSatelliteLatDeg, 1e-9);
  EXPECT_NEAR(std::atan2(p.y, p.x) / kDegree, config.subSatelliteLonDeg, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sensors, OrbitTest,
                         testing::Values(OrbitCase{"phr", simulator::SamplePhrConfig(), 690e3, 720e3, 98.16},
                                         OrbitCase{"pneo", simulator::SamplePneoConfig(), 615e3, 645e3, 97.87}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace simulator_test
