// Geodetic and cartesian coordinates on WGS84 against PROJ (through GDAL), and the line of sight's
// intersection with the raised ellipsoid.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <memory>

#include "host/geometry/ellipsoid.h"

namespace {

struct GeodeticCase {
  double lon, lat, height;
};

const GeodeticCase kPoints[] = {
    {0.0, 0.0, 0.0},        {2.35, 48.85, 35.0},     {-122.4, 37.7, -30.0},   {179.99, -89.9, 4000.0},
    {84.25, 28.36, 8848.0}, {31.9, 41.33, 694000.0}, {-45.0, 89.999, -500.0}, {120.0, -33.0, 20200000.0},
};

TEST(Ellipsoid, AgreesWithProj) {
  OGRSpatialReference geographic, geocentric;
  geographic.importFromEPSG(4979);
  geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  geocentric.importFromEPSG(4978);
  std::unique_ptr<OGRCoordinateTransformation> toCartesian(OGRCreateCoordinateTransformation(&geographic, &geocentric));
  ASSERT_TRUE(toCartesian);
  for (const GeodeticCase& c : kPoints) {
    SCOPED_TRACE(testing::Message() << c.lon << " " << c.lat << " " << c.height);
    double x = c.lon, y = c.lat, z = c.height;
    ASSERT_TRUE(toCartesian->Transform(1, &x, &y, &z));
    const geometry::Vector3 xyz = geometry::CartesianOf({c.lon, c.lat, c.height});
    EXPECT_NEAR(xyz[0], x, 1e-6);
    EXPECT_NEAR(xyz[1], y, 1e-6);
    EXPECT_NEAR(xyz[2], z, 1e-6);
    const geometry::Geodetic back = geometry::GeodeticOf({x, y, z});
    EXPECT_NEAR(back.lon, c.lon, 1e-11);
    EXPECT_NEAR(back.lat, c.lat, 1e-11);
    EXPECT_NEAR(back.height, c.height, 1e-6);
  }
}

// From a satellite over the scene towards ground points at several heights: the first crossing of
// the point's own height is the point; a line that looks away misses.
TEST(Ellipsoid, IntersectionAtHeight) {
  const geometry::Vector3 satellite = geometry::CartesianOf({35.0, 42.0, 694000.0});
  for (const GeodeticCase& c : {GeodeticCase{31.8, 41.3, 0.0}, GeodeticCase{31.8, 41.3, 8000.0},
                                GeodeticCase{35.1, 42.1, -400.0}, GeodeticCase{36.0, 44.0, 2500.0}}) {
    const geometry::Vector3 ground = geometry::CartesianOf({c.lon, c.lat, c.height});
    geometry::Vector3 direction = {ground[0] - satellite[0], ground[1] - satellite[1], ground[2] - satellite[2]};
    const double n = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (double& v : direction) v /= n;
    const auto hit = geometry::IntersectAtHeight(satellite, direction, c.height);
    ASSERT_TRUE(hit.has_value());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((*hit)[k], ground[k], 1e-6);
    // Looking the other way, nothing.
    EXPECT_FALSE(geometry::IntersectAtHeight(satellite, {-direction[0], -direction[1], -direction[2]}, c.height));
  }
  // Grazing past the limb.
  const geometry::Vector3 up = {satellite[0] / 7.0e6, satellite[1] / 7.0e6, satellite[2] / 7.0e6};
  const geometry::Vector3 sideways = {-up[1], up[0], 0.0};
  const double n = std::hypot(sideways[0], sideways[1]);
  EXPECT_FALSE(geometry::IntersectAtHeight(satellite, {sideways[0] / n, sideways[1] / n, 0.0}, 0.0));
}

}  // namespace
