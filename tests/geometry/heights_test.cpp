// Heights from a DEM raster written here through GDAL: geographic and projected, with and without a
// vertical reference, and image to ground on it.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/geometry/heights.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/dem_files.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using geometry::GeometryError;

// A plane of heights is bilinear's own surface: the DEM gives it back between cells, to float precision.
TEST(DemHeights, GeographicDemGivesItsPlane) {
  const TempFolder folder;
  const auto plane = [](double lon, double lat) { return 1000.0 + 2000.0 * (lon - 84.0) - 1000.0 * (lat - 28.0); };
  const auto dem = WriteDem(folder.Path() / "geographic.tif",
                            {"EPSG:4326", {84.0, 0.01, 0.0, 28.6, 0.0, -0.01}, 60, 60, plane, {{30, 30}}});
  const geometry::DemHeights heights(dem);
  for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{
           {84.2523, 28.3603}, {84.005, 28.595}, {84.5913, 28.0111}, {84.31, 28.27}}) {
    EXPECT_NEAR(heights.HeightAt(lon, lat), plane(lon, lat), 1e-3) << lon << " " << lat;
  }
  // Within half a cell of the edge, the edge cell's value.
  EXPECT_NEAR(heights.HeightAt(84.001, 28.3050), plane(84.005, 28.3050), 1e-3);
  for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{
           {83.999, 28.3}, {84.3, 28.601}, {84.3053, 28.2947}}) {  // outside twice, then beside the no-data cell
    EXPECT_THROW(heights.HeightAt(lon, lat), GeometryError) << lon << " " << lat;
  }
}

// A DEM in UTM: the heights are looked up in its own system.
TEST(DemHeights, ProjectedDemIsReadInItsOwnSystem) {
  const TempFolder folder;
  const auto plane = [](double x, double y) { return 500.0 + 0.01 * (x - 220000.0) + 0.02 * (y - 3140000.0); };
  const auto dem = WriteDem(folder.Path() / "utm.tif",
                            {"EPSG:32645", {220000.0, 30.0, 0.0, 3160000.0, 0.0, -30.0}, 1000, 1000, plane, {}});
  const geometry::DemHeights heights(dem);
  OGRSpatialReference wgs84, utm;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.importFromEPSG(32645);
  std::unique_ptr<OGRCoordinateTransformation> toUtm(OGRCreateCoordinateTransformation(&wgs84, &utm));
  for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{{84.2523, 28.3603}, {84.3, 28.3}}) {
    double x = lon, y = lat;
    ASSERT_TRUE(toUtm->Transform(1, &x, &y));
    EXPECT_NEAR(heights.HeightAt(lon, lat), plane(x, y), 1e-3) << lon << " " << lat;
  }
}

// Heights above the EGM96 geoid: at 0 N 0 E the geoid lies 17.16 m above the ellipsoid.
TEST(DemHeights, GeoidHeightsBecomeEllipsoidal) {
  const TempFolder folder;
  const auto flat = [](double, double) { return 100.0; };
  const auto geoid =
      WriteDem(folder.Path() / "egm96.tif", {"EPSG:4326+5773", {-0.5, 0.1, 0.0, 0.5, 0.0, -0.1}, 10, 10, flat, {}});
  EXPECT_NEAR(geometry::DemHeights(geoid).HeightAt(0.0, 0.0), 117.16, 0.05);
  const auto ellipsoidal =
      WriteDem(folder.Path() / "ellipsoidal.tif", {"EPSG:4326", {-0.5, 0.1, 0.0, 0.5, 0.0, -0.1}, 10, 10, flat, {}});
  EXPECT_NEAR(geometry::DemHeights(ellipsoidal).HeightAt(0.0, 0.0), 100.0, 1e-9);
}

TEST(DemHeights, RefusesWhatIsNoDem) {
  const TempFolder folder;
  EXPECT_THROW(geometry::DemHeights(folder.Path() / "missing.tif"), GeometryError);
  EXPECT_THROW(geometry::DemHeights(folder.Write("text.tif", "not a raster")), GeometryError);
}

// Image to ground on a sloping DEM over a real scene: the ground point found lies on the DEM.
TEST(DemHeights, ImageToGroundLandsOnTheDem) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const LoadedScene scene = LoadScene(RealDocument("phr", "DIM_PHR1B_P_202501190507246_SEN_7249969101-1.XML"));
  const geometry::SensorModel model = geometry::MakeSensorModel(scene.Record());
  const TempFolder folder;
  const auto slope = [](double lon, double lat) { return 2000.0 + 20000.0 * (lon - 84.25) + 9000.0 * (lat - 28.36); };
  const geometry::DemHeights dem(
      WriteDem(folder.Path() / "slope.tif", {"EPSG:4326", {84.1, 0.001, 0.0, 28.5, 0.0, -0.001}, 300, 300, slope, {}}));
  for (const auto& [row, col] :
       std::vector<std::pair<double, double>>{{0.0, 0.0}, {12000.0, 4000.0}, {23657.0, 9298.0}}) {
    const geometry::GroundLocation on = geometry::ImageToGroundOn(model, row, col, dem);
    EXPECT_NEAR(on.height, slope(on.lon, on.lat), 2e-3) << row << " " << col;
    const geometry::GroundLocation same = geometry::ImageToGround(model, row, col, on.height);
    EXPECT_NEAR(same.lon, on.lon, 1e-12);
    EXPECT_NEAR(same.lat, on.lat, 1e-12);
  }
  const geometry::ConstantHeight constant(321.0);
  EXPECT_EQ(geometry::ImageToGroundOn(model, 10.0, 20.0, constant).lon,
            geometry::ImageToGround(model, 10.0, 20.0, 321.0).lon);
}

}  // namespace
