// Image to ground on a DEM: the line of sight followed down to the first point where it meets the
// DEM's surface, on DEMs written here with GDAL over the PHR sample (9.4 deg incidence) and over a
// scene simulated at 36 deg incidence: a cliff, a steep ridge, tilted planes in three coordinate
// systems, a flat DEM, the DEM's edges and its voids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/geometry/heights.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/child_process.h"
#include "tests/support/dem_files.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using geometry::GeometryError;
using geometry::GroundLocation;
using geometry::SensorModel;
using testing::HasSubstr;

SensorModel ModelOf(const std::filesystem::path& document) {
  return geometry::MakeSensorModel(LoadScene(document).Record());
}

const SensorModel& SampleModel() {
  static const SensorModel model = ModelOf(SampleDocument("phr"));
  return model;
}

// A PHR scene of 3000 x 3000 pixels simulated with a roll of 32 deg: 36 deg incidence, near 6.52 E
// 42.11 N.
const SensorModel& SteepModel() {
  static const TempFolder folder;
  static const SensorModel model = [] {
    const ProcessRun run = RunToEnd({PLEIADES_SIMULATOR, "--sensor", "phr", "--out", folder.Path().string(), "--name",
                                     "STEEP", "--roll", "32", "--rows", "3000", "--columns", "3000"});
    if (run.exitStatus != 0) throw std::runtime_error("the simulator failed: " + run.err);
    return ModelOf(folder.Path() / "STEEP.xml");
  }();
  return model;
}

struct Pixel {
  double row, col;  // 0-based
};

// The ground point's horizontal move per metre of height along the line of sight of a pixel.
double MetresPerMetre(const SensorModel& model, const Pixel& p) {
  const GroundLocation low = geometry::ImageToGround(model, p.row, p.col, 0.0);
  const GroundLocation high = geometry::ImageToGround(model, p.row, p.col, 1000.0);
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) d2 += (high.ground[k] - low.ground[k]) * (high.ground[k] - low.ground[k]);
  return std::sqrt(d2 - 1000.0 * 1000.0) / 1000.0;
}

// The answer of a pixel lies on the DEM, to 1 mm, and it is the first point of the line of sight on
// the surface seen from the satellite: looked at from just above it up to top, every step metres of
// height, the line is above the DEM (or off it).
testing::AssertionResult OnTheVisibleSurface(const SensorModel& model, const Pixel& p,
                                             const geometry::HeightSource& dem, const GroundLocation& found, double top,
                                             double step) {
  const double onDem = dem.HeightAt(found.lon, found.lat);
  if (!(std::fabs(found.height - onDem) <= 1e-3)) {
    return testing::AssertionFailure() << "pixel " << p.row << " " << p.col << ": height " << found.height
                                       << ", the DEM's there " << onDem;
  }
  for (double h = found.height + 0.01; h <= top; h += step) {
    const GroundLocation g = geometry::ImageToGround(model, p.row, p.col, h);
    double surface = NAN;
    try {
      surface = dem.HeightAt(g.lon, g.lat);
    } catch (const GeometryError&) {
      continue;  // off the DEM
    }
    if (!(h > surface)) {
      return testing::AssertionFailure() << "pixel " << p.row << " " << p.col << ": answered at " << found.height
                                         << " m, but the line meets the DEM higher up, at " << h << " m";
    }
  }
  return testing::AssertionSuccess();
}

// A geographic DEM over the PHR sample (2.40 .. 2.54 E, 43.00 .. 43.09 N), in cells of 0.0001 deg
// (8 x 11 m), of heights given by lon, lat.
DemFile SampleDem(std::function<double(double, double)> value) {
  return {"EPSG:4326", {2.40, 1e-4, 0.0, 43.09, 0.0, -1e-4}, 1400, 900, std::move(value), {}};
}

class DemStep : public testing::TestWithParam<bool> {};

// A sharp step from 100 m to 900 m along 2.468 E (the bilinear surface climbs it within one cell),
// rising to the east, away from the satellite, which sees its face, or to the west, toward it, which
// hides the face and a strip of the low ground behind the plateau's edge: every point is answered
// on the surface the satellite sees, the same whether the DEM is read whole or only where the lines
// pass, as a large one is.
TEST_P(DemStep, AnswersEveryPointOnTheVisibleSurface) {
  const bool faceSeen = GetParam();
  const SensorModel& model = SampleModel();
  const TempFolder folder;
  constexpr double kStepLon = 2.468;
  const std::filesystem::path file =
      WriteDem(folder.Path() / "step.tif",
               SampleDem([faceSeen](double lon, double) { return (lon < kStepLon) == faceSeen ? 100.0 : 900.0; }));
  const geometry::DemHeights dem(file), readWhereLinesPass(file, 0.0);
  std::vector<Pixel> pixels;
  // 21 x 21 pixels over the scene.
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) pixels.push_back({i * (model.rows - 1) / 20.0, j * (model.columns - 1) / 20.0});
  }
  // And 1,025 whose lines pass within 100 m of the step at 500 m.
  const double metresPerDegree = 111320.0 * std::cos(43.045 * M_PI / 180.0);
  for (int k = 0; k < 25; ++k) {
    for (int m = -20; m <= 20; ++m) {
      const geometry::ImageLocation image =
          geometry::GroundToImage(model, kStepLon + 5.0 * m / metresPerDegree, 43.02 + 0.04 * k / 24.0, 500.0);
      pixels.push_back({image.row, image.col});
    }
  }
  const double step = 0.2 * 8.0 / MetresPerMetre(model, {6000, 5000});
  int onTheFace = 0, onTheEdge = 0;
  for (const Pixel& p : pixels) {
    GroundLocation found{};
    ASSERT_NO_THROW(found = geometry::ImageToGroundOn(model, p.row, p.col, dem)) << p.row << " " << p.col;
    EXPECT_TRUE(OnTheVisibleSurface(model, p, dem, found, 901.0, step));
    const GroundLocation same = geometry::ImageToGroundOn(model, p.row, p.col, readWhereLinesPass);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(same.ground[k], found.ground[k], 1e-3) << p.row << " " << p.col;
    if (found.height > 100.001 && found.height < 899.999) ++onTheFace;
    // On the plateau, within 100 m of its edge.
    if (found.height > 899.999 && std::fabs(found.lon - kStepLon) * metresPerDegree < 100.0) ++onTheEdge;
  }
  // The lines that meet the face itself (between the cells' centres on either side of the step), or
  // the plateau's top beside its edge.
  EXPECT_GT(faceSeen ? onTheFace : onTheEdge, 400);
  std::printf("%zu pixels answered, %d of them on the step's face, %d on the plateau within 100 m of its edge\n",
              pixels.size(), onTheFace, onTheEdge);
}

INSTANTIATE_TEST_SUITE_P(Faces, DemStep, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
  return std::string(param.param ? "Seen" : "Hidden");
});

// A wall of 900 m two cells wide (16 m) on ground of 100 m, a no-data cell either side of it: where
// the surface stops, its slope says nothing of what lies past the void, and the wall is not stepped
// over. Every line near it meets the wall's top, a void (refused), or the ground beyond the wall that
// it sees.
TEST(DemIntersection, AWallBetweenVoidsIsNotSteppedOver) {
  const SensorModel& model = SampleModel();
  const TempFolder folder;
  DemFile file = SampleDem([](double lon, double) {
    const double cell = std::floor((lon - 2.40) / 1e-4);
    return cell == 679.0 || cell == 682.0 ? -9999.0 : cell == 680.0 || cell == 681.0 ? 900.0 : 100.0;
  });
  const geometry::DemHeights dem(WriteDem(folder.Path() / "wall.tif", file));
  const double metresPerDegree = 111320.0 * std::cos(43.045 * M_PI / 180.0);
  const double step = 0.2 * 8.0 / MetresPerMetre(model, {6000, 5000});
  int onTheWall = 0, refused = 0;
  for (int k = 0; k < 5; ++k) {
    for (int m = -60; m <= 60; ++m) {
      const geometry::ImageLocation image =
          geometry::GroundToImage(model, 2.4681 + 1.0 * m / metresPerDegree, 43.03 + 0.01 * k, 500.0);
      const Pixel p{image.row, image.col};
      try {
        const GroundLocation found = geometry::ImageToGroundOn(model, p.row, p.col, dem);
        EXPECT_TRUE(OnTheVisibleSurface(model, p, dem, found, 901.0, step));
        if (found.height > 899.999) ++onTheWall;
      } catch (const GeometryError& error) {
        EXPECT_THAT(error.what(), HasSubstr("where it has no height (no-data)"));
        ++refused;
      }
    }
  }
  EXPECT_GT(onTheWall, 20);
  EXPECT_GT(refused, 20);
}

// A ridge whose flanks slope at 47.7 deg (1.1 m a metre), 1,000 m high, across the view of the
// scene at 36 deg incidence, in UTM (zone 32), cells of 10 m.
TEST(DemIntersection, ASteepRidgeAtHighIncidence) {
  const SensorModel& model = SteepModel();
  OGRSpatialReference wgs84, utm;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.importFromEPSG(32632);
  const std::unique_ptr<OGRCoordinateTransformation> toUtm(OGRCreateCoordinateTransformation(&wgs84, &utm));
  // The crest through the centre's ground point at 700 m, across the direction of the satellite.
  const GroundLocation low = geometry::ImageToGround(model, 1499.5, 1499.5, 700.0);
  const GroundLocation high = geometry::ImageToGround(model, 1499.5, 1499.5, 1700.0);
  double x0 = low.lon, y0 = low.lat, x1 = high.lon, y1 = high.lat;
  ASSERT_TRUE(toUtm->Transform(1, &x0, &y0) && toUtm->Transform(1, &x1, &y1));
  const double length = std::hypot(x1 - x0, y1 - y0);
  const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
  const double slope = std::tan(47.7 * M_PI / 180.0);
  const auto ridge = [=](double x, double y) {
    return 200.0 + std::max(0.0, 1000.0 - slope * std::fabs((x - x0) * ux + (y - y0) * uy));
  };
  const double west = std::floor(x0 / 10.0) * 10.0 - 4000.0, north = std::floor(y0 / 10.0) * 10.0 + 4000.0;
  const TempFolder folder;
  const geometry::DemHeights dem(
      WriteDem(folder.Path() / "ridge.tif", {"EPSG:32632", {west, 10.0, 0.0, north, 0.0, -10.0}, 800, 800, ridge, {}}));
  const double step = 0.2 * 10.0 / MetresPerMetre(model, {1499.5, 1499.5});
  int onTheFlanks = 0;
  for (int i = 0; i <= 40; ++i) {
    for (int j = 0; j <= 40; ++j) {
      const Pixel p{i * 2999.0 / 40.0, j * 2999.0 / 40.0};
      GroundLocation found{};
      ASSERT_NO_THROW(found = geometry::ImageToGroundOn(model, p.row, p.col, dem)) << p.row << " " << p.col;
      EXPECT_TRUE(OnTheVisibleSurface(model, p, dem, found, 1201.0, step));
      if (found.height > 200.001) ++onTheFlanks;
    }
  }
  EXPECT_GT(onTheFlanks, 1000);
  std::printf("1681 pixels answered, %d of them on the ridge's flanks\n", onTheFlanks);
}

// Where a DEM's coordinate system puts a point: its x, y from lon, lat.
class DemPlace {
 public:
  explicit DemPlace(const char* system) {
    wgs84_.importFromEPSG(4979);
    wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    dem_.SetFromUserInput(system);
    dem_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to_.reset(OGRCreateCoordinateTransformation(&wgs84_, &dem_));
  }
  // x, y, and the height in the DEM's vertical reference of the ellipsoid there (0 without one).
  std::array<double, 3> Of(double lon, double lat) const {
    double x = lon, y = lat, z = 0.0;
    if (!to_->Transform(1, &x, &y, &z)) throw std::runtime_error("cannot place the point");
    return {x, y, dem_.IsCompound() ? z : 0.0};
  }

 private:
  OGRSpatialReference wgs84_, dem_;
  std::unique_ptr<OGRCoordinateTransformation> to_;
};

struct PlaneCase {
  const char* name;
  const char* system;
  double cell;  // in the system's units
};

class TiltedPlane : public testing::TestWithParam<PlaneCase> {};

// A plane rising away from the satellite at 1.5 m a metre (56 deg) through 3000 m at the centre, seen
// at 36 deg incidence, in 64-bit
// cells (bilinear gives it back exactly): the answer is the analytic intersection of the line of
// sight with the plane, found here by bisection on the plane itself, to 1 mm.
TEST_P(TiltedPlane, IsMetWhereTheLineMeetsIt) {
  const PlaneCase& c = GetParam();
  const SensorModel& model = SteepModel();
  const DemPlace place(c.system);
  const GroundLocation low = geometry::ImageToGround(model, 1499.5, 1499.5, 3000.0);
  const GroundLocation high = geometry::ImageToGround(model, 1499.5, 1499.5, 3001.0);
  const std::array<double, 3> p0 = place.Of(low.lon, low.lat), p1 = place.Of(high.lon, high.lat);
  // Away from the satellite, in the system's units: a metre of it is dx, dy.
  const double metres = 0.727;  // the ground point's move per metre of height at 36 deg
  const double dx = (p0[0] - p1[0]) / metres, dy = (p0[1] - p1[1]) / metres;
  const double norm2 = dx * dx + dy * dy;
  const auto plane = [=](double x, double y) { return 3000.0 + 1.5 * ((x - p0[0]) * dx + (y - p0[1]) * dy) / norm2; };
  const TempFolder folder;
  DemFile file{c.system, {p0[0] - 200 * c.cell, c.cell, 0.0, p0[1] + 200 * c.cell, 0.0, -c.cell}, 400, 400, plane, {}};
  file.doubles = true;
  const geometry::DemHeights dem(WriteDem(folder.Path() / "plane.tif", file));
  const auto surface = [&](const GroundLocation& g) {
    const std::array<double, 3> p = place.Of(g.lon, g.lat);
    return plane(p[0], p[1]) - p[2];
  };
  for (const Pixel& p : {Pixel{1499.5, 1499.5}, Pixel{0, 0}, Pixel{2999, 0}, Pixel{0, 2999}, Pixel{2999, 2999}}) {
    double below = -400.0, above = 8000.0;
    while (above - below > 1e-9) {
      const double h = 0.5 * (below + above);
      (h > surface(geometry::ImageToGround(model, p.row, p.col, h)) ? above : below) = h;
    }
    const GroundLocation expected = geometry::ImageToGround(model, p.row, p.col, below);
    GroundLocation found{};
    ASSERT_NO_THROW(found = geometry::ImageToGroundOn(model, p.row, p.col, dem)) << c.system;
    EXPECT_NEAR(found.height, expected.height, 1e-3) << c.system << " " << p.row << " " << p.col;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(found.ground[k], expected.ground[k], 1e-3) << c.system;
    EXPECT_NEAR(found.height, dem.HeightAt(found.lon, found.lat), 1e-3) << c.system;
  }
}

INSTANTIATE_TEST_SUITE_P(Systems, TiltedPlane,
                         testing::Values(PlaneCase{"Geographic", "EPSG:4326", 1e-4},
                                         PlaneCase{"Utm", "EPSG:32632", 10.0},
                                         PlaneCase{"UtmGeoid", "EPSG:32632+5773", 10.0}),
                         [](const testing::TestParamInfo<PlaneCase>& param) { return std::string(param.param.name); });

// A flat DEM gives what a constant height gives.
TEST(DemIntersection, AFlatDemIsTheHeight) {
  const SensorModel& model = SampleModel();
  const TempFolder folder;
  const auto flat = [](double, double) { return 321.0; };
  const std::vector<std::filesystem::path> dems = {
      WriteDem(folder.Path() / "geographic.tif", SampleDem(flat)),
      WriteDem(folder.Path() / "utm.tif",
               {"EPSG:32631", {450000.0, 20.0, 0.0, 4770000.0, 0.0, -20.0}, 600, 600, flat, {}})};
  for (const std::filesystem::path& file : dems) {
    const geometry::DemHeights dem(file);
    for (const Pixel& p : {Pixel{0, 0}, Pixel{6000, 5000}, Pixel{11999, 9999}, Pixel{11999, 0}}) {
      const GroundLocation found = geometry::ImageToGroundOn(model, p.row, p.col, dem);
      const GroundLocation expected = geometry::ImageToGround(model, p.row, p.col, 321.0);
      EXPECT_NEAR(found.height, 321.0, 1e-3) << file;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(found.ground[k], expected.ground[k], 1e-3) << file;
    }
  }
}

// The ground point of the sample's pixel 6000, 5000 at a height.
GroundLocation CentreAt(double height) { return geometry::ImageToGround(SampleModel(), 6000.0, 5000.0, height); }

struct EdgeCase {
  const char* name;
  double edgeHeight;  // the line crosses the DEM's edge at this height
  bool westOfEdge;    // the DEM lies west of it (toward the satellite), else east
  const char* said;   // what the error says; empty: the point is answered
};

class DemEdges : public testing::TestWithParam<EdgeCase> {};

// A flat DEM of 300 m whose east (or west) edge runs north-south where the centre pixel's line of
// sight crosses it at a height: the line is followed along its length, not looked at at height 0.
TEST_P(DemEdges, AreCheckedAlongTheLine) {
  const EdgeCase& c = GetParam();
  const double edge = CentreAt(c.edgeHeight).lon;
  const double west = c.westOfEdge ? edge - 0.05 : edge;
  const TempFolder folder;
  const geometry::DemHeights dem(WriteDem(
      folder.Path() / "edge.tif",
      {"EPSG:4326", {west, 1e-4, 0.0, 43.09, 0.0, -1e-4}, 500, 900, [](double, double) { return 300.0; }, {}}));
  if (*c.said == '\0') {
    const GroundLocation found = geometry::ImageToGroundOn(SampleModel(), 6000.0, 5000.0, dem);
    EXPECT_NEAR(found.height, 300.0, 1e-3);
    EXPECT_NEAR(found.lon, CentreAt(300.0).lon, 1e-9);
    return;
  }
  try {
    geometry::ImageToGroundOn(SampleModel(), 6000.0, 5000.0, dem);
    ADD_FAILURE() << "answered";
  } catch (const GeometryError& error) {
    EXPECT_THAT(error.what(), HasSubstr(c.said));
    if (std::string(c.name) != "Beside") {
      // Where: the edge's crossing, to a metre.
      const GroundLocation at = CentreAt(c.edgeHeight);
      const std::string text = error.what();
      double lon = 0.0, lat = 0.0, height = 0.0;
      ASSERT_EQ(std::sscanf(text.c_str() + text.find(" lon "), " lon %lf lat %lf, height %lf", &lon, &lat, &height), 3)
          << text;
      EXPECT_NEAR(lon, at.lon, 2e-5) << text;
      EXPECT_NEAR(lat, at.lat, 2e-5) << text;
      if (std::string(c.name) == "Leaves") {
        EXPECT_NEAR(height, c.edgeHeight, 1.0) << text;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DemEdges,
                         testing::Values(
                             // At height 0 the line is off the DEM, at 300 m on it.
                             EdgeCase{"InsideAtTheSurface", 150.0, true, ""},
                             EdgeCase{"Leaves", 600.0, true, "the line of sight leaves the DEM"},
                             EdgeCase{"EntersBelow", 150.0, false, "the line of sight enters the DEM"},
                             EdgeCase{"Beside", 9500.0, true, "the line of sight passes beside the DEM"}),
                         [](const testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.name); });

struct VoidCase {
  const char* name;
  double value;                  // of the void's cells
  std::optional<double> noData;  // what the band declares
  double centreHeight;           // the void's centre: where the centre pixel's line is at this height
  bool peak;                     // a peak of 1,000 m elsewhere: the line starts above it
  const char* said;              // what the error says; empty: the point is answered on the DEM
};

class DemVoids : public testing::TestWithParam<VoidCase> {};

// A flat DEM of 300 m with a void 100 m wide where the centre pixel's line of sight meets it, or
// where the line passes over it higher up: a void at the crossing is refused, saying why and where
// the line crosses the surface around it, and one the line passes over is not used.
TEST_P(DemVoids, AtTheCrossingAreRefused) {
  const VoidCase& c = GetParam();
  const GroundLocation centre = CentreAt(c.centreHeight);
  const double metresPerDegree = 111320.0 * std::cos(centre.lat * M_PI / 180.0);
  const auto ground = [&](double lon, double lat) {
    const double east = (lon - centre.lon) * metresPerDegree, north = (lat - centre.lat) * 111130.0;
    if (c.peak && lon > 2.53 && lat < 43.01) return 1000.0;
    return std::hypot(east, north) < 50.0 ? c.value : 300.0;
  };
  DemFile file = SampleDem(ground);
  file.noData = c.noData;
  const TempFolder folder;
  const geometry::DemHeights dem(WriteDem(folder.Path() / "void.tif", file));
  if (*c.said == '\0') {
    const GroundLocation found = geometry::ImageToGroundOn(SampleModel(), 6000.0, 5000.0, dem);
    EXPECT_NEAR(found.height, 300.0, 1e-3);
    return;
  }
  try {
    geometry::ImageToGroundOn(SampleModel(), 6000.0, 5000.0, dem);
    ADD_FAILURE() << "answered";
  } catch (const GeometryError& error) {
    const std::string text = error.what();
    EXPECT_THAT(text, HasSubstr(c.said));
    // Where the line meets 300 m, the height around the void.
    double lon = 0.0, lat = 0.0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find(" at lon "), " at lon %lf lat %lf", &lon, &lat), 2) << text;
    EXPECT_NEAR(lon, CentreAt(300.0).lon, 2e-6) << text;
    EXPECT_NEAR(lat, CentreAt(300.0).lat, 2e-6) << text;
    if (const size_t height = text.find(", height "); height != std::string::npos) {
      EXPECT_NEAR(std::stod(text.substr(height + 9)), 300.0, 0.1) << text;
    }
  }
  // The height at the void's centre says why there is none.
  const bool declared = c.noData || std::isnan(c.value);
  try {
    dem.HeightAt(centre.lon, centre.lat);
    ADD_FAILURE() << "a height in the void";
  } catch (const GeometryError& error) {
    EXPECT_THAT(error.what(), HasSubstr(declared ? "has no height at lon" : "m: a void its file does not declare?"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemVoids,
    testing::Values(VoidCase{"Undeclared", -32768.0, std::nullopt, 300.0, false, "holds -32768 m at lon 2.46"},
                    VoidCase{"UndeclaredSaysWhy", -32768.0, std::nullopt, 300.0, false,
                             ", outside -500..9000 m: a void its file does not declare?"},
                    VoidCase{"UndeclaredHigh", 32767.0, std::nullopt, 300.0, false, "holds 32767 m at lon"},
                    VoidCase{"UndeclaredBelowAPeak", -32768.0, std::nullopt, 300.0, true, "holds -32768 m at lon 2.46"},
                    VoidCase{"Declared", -32768.0, -32768.0, 300.0, false, "where it has no height (no-data), at lon"},
                    VoidCase{"DeclaredBelowAPeak", -32768.0, -32768.0, 300.0, true,
                             "where it has no height (no-data), at lon"},
                    VoidCase{"NotANumber", NAN, std::nullopt, 300.0, false, "where it has no height (no-data), at lon"},
                    // Passed over between 400 and 1,000 m.
                    VoidCase{"PassedOver", -32768.0, std::nullopt, 700.0, true, ""},
                    VoidCase{"DeclaredPassedOver", -32768.0, -32768.0, 700.0, true, ""}),
    [](const testing::TestParamInfo<VoidCase>& param) { return std::string(param.param.name); });

}  // namespace
