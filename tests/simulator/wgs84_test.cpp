// Geodetic coordinates and the meeting of a ray with a surface of given height.
#include "tools/simulator/wgs84.h"

#include <gtest/gtest.h>

namespace simulator_test {
namespace {

using simulator::Geodetic;
using simulator::Vec3;

// Converts to earth-fixed coordinates and back. The points cover the origin of the angles, places
// close to both poles, a longitude near -180, an orbit height and a height below the ellipsoid.
TEST(Wgs84, GeodeticRoundTripFromTheGroundToOrbitHeights) {
  const Geodetic points[] = {{0.0, 0.0, 0.0},        {1.4, 43.4, 150.0},   {-179.9, -89.9, 10.0},
                             {150.0, -35.0, 2500.0}, {45.0, 89.99, 700e3}, {-4.5, 48.2, -100.0}};
  for (const Geodetic& g : points) {
    const Geodetic back = simulator::GeodeticFromEarthFixed(simulator::EarthFixedFromGeodetic(g));
    // 1e-11 degrees is about 1e-6 m on the ground, so the angles and the height are held to a
    // similar accuracy.
    EXPECT_NEAR(back.lonDeg, g.lonDeg, 1e-11);
    EXPECT_NEAR(back.latDeg, g.latDeg, 1e-11);
    EXPECT_NEAR(back.height, g.height, 1e-6);
  }
}

TEST(Wgs84, KnownEarthFixedPositions) {
  // Longitude 90 on the equator lies on the y axis at the semi-major axis; the pole lies on the z
  // axis at the semi-minor axis. Swapped axes or a wrong flattening would pass the round trip but
  // fail here.
  const Vec3 equator = simulator::EarthFixedFromGeodetic({90.0, 0.0, 0.0});
  EXPECT_NEAR(equator.x, 0.0, 1e-6);
  EXPECT_NEAR(equator.y, 6378137.0, 1e-6);
  const Vec3 pole = simulator::EarthFixedFromGeodetic({0.0, 90.0, 0.0});
  EXPECT_NEAR(pole.z, 6356752.314245, 1e-5);
}

TEST(Wgs84, RayMeetsTheSurfaceOfTheGivenHeight) {
  const Vec3 satellite = simulator::EarthFixedFromGeodetic({10.0, 45.0, 700e3});
  const Vec3 down = -1.0 * simulator::EllipsoidNormal(10.0, 45.0);
  // Oblique rays: the inflated-ellipsoid first guess is not on the surface, the result must be.
  for (double height : {0.0, 150.0, 4000.0, -50.0}) {
    // The tilt is added without normalising, so the function also gets directions that are not of
    // unit length.
    for (Vec3 tilt : {Vec3{0, 0, 0}, Vec3{0.3, 0.0, 0.0}, Vec3{0.0, -0.4, 0.1}}) {
      const Vec3 direction = down + tilt;
      const auto hit = simulator::IntersectAtHeight(satellite, direction, height);
      ASSERT_TRUE(hit.has_value());
      EXPECT_NEAR(simulator::GeodeticFromEarthFixed(*hit).height, height, 1e-6);
      // The cross product of the unit vectors is the sine of the angle between them, so the hit
      // lies on the ray's line. It vanishes for opposite vectors too, hence the dot product, which
      // shows that the hit lies ahead of the satellite.
      const Vec3 along = *hit - satellite;
      EXPECT_LT(simulator::Norm(simulator::Cross(simulator::Normalized(along), simulator::Normalized(direction))),
                1e-12);
      EXPECT_GT(simulator::Dot(along, direction), 0.0);
    }
  }
}

TEST(Wgs84, RayThatMissesTheEarthMeetsNothing) {
  const Vec3 satellite = simulator::EarthFixedFromGeodetic({10.0, 45.0, 700e3});
  // This ray and the next lead away from the Earth, but their lines extended backwards do cross
  // it. A meeting behind the satellite must therefore count as none.
  EXPECT_FALSE(simulator::IntersectAtHeight(satellite, simulator::EllipsoidNormal(10.0, 45.0), 0.0));
  EXPECT_FALSE(simulator::IntersectAtHeight(satellite, {0.0, 0.0, 1.0}, 0.0));
}

}  // namespace
}  // namespace simulator_test
