// Atmospheric refraction in the model: the textbook displacement, image to ground moving the
// straight line's point toward the nadir, ground to image inverting it, every road applying it
// alike, and the host's choice of it from what a document says.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/geometry/heights.h"
#include "host/program/document_fields.h"
#include "host/program/scene_geometry.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/dem_files.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using geometry::SensorModel;
using geometry::Vector3;

constexpr double kDegree = std::numbers::pi / 180.0;

double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector3 Minus(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }

// Hand-computed: N0 H = 2.77e-4 x 8000 m = 2.216 m, times sin / cos^3 of the zenith angle, times
// exp(-h / H).
TEST(Refraction, DisplacementIsTheTextbookFormula) {
  const struct {
    double zenithDeg, height, metres;
  } cases[] = {
      {0.0, 0.0, 0.0},                                                                   // straight down nothing bends
      {45.0, 0.0, 2.0 * 2.216},                                                          // sin / cos^3 = 2
      {45.0, 8000.0, 2.0 * 2.216 / std::numbers::e},                                     // one scale height up
      {60.0, 0.0, 2.216 * (std::sqrt(3.0) / 2.0) / 0.125},                               // sin 60 / (1/2)^3
      {30.0, -400.0, 2.216 * 0.5 / std::pow(std::sqrt(3.0) / 2.0, 3) * std::exp(0.05)},  // below the ellipsoid
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(geometry::RefractionDisplacement(c.zenithDeg * kDegree, c.height), c.metres, 1e-12)
        << c.zenithDeg << " deg at " << c.height << " m";
  }
}

// Never destroyed: a presented document lives no longer than the private folder of its thread.
const LoadedScene& PneoSample() {
  static const LoadedScene* scene = new LoadedScene(LoadScene(SampleDocument("pneo")));
  return *scene;
}

// The PNEO sample's record with its lines of sight turned across the track (tan psi_x raised by
// tilt), so that the same scene is seen from near the nadir to far off it; with refraction.
SensorModel TiltedModel(double tilt) {
  GenericParameters record = PneoSample().Record();
  std::vector<double> coefficients(record.lookAngleCoeffs, record.lookAngleCoeffs + record.lookAngleCoeffCount);
  coefficients[1] -= record.focalLength * tilt;  // tan psi_x = ((1 - L2) x - L1) / f
  record.lookAngleCoeffs = coefficients.data();
  SensorModel model = geometry::MakeSensorModel(record);
  model.refraction = true;
  return model;
}

struct Tilt {
  double tilt;
  double incidenceDeg;  // at the image's centre, at height 0
};

// The sample rolls 10 degrees to the right (tan psi_x looks to the left): these tilts see its
// ground from near the nadir to far off it.
std::vector<Tilt> Tilts() {
  std::vector<Tilt> tilts;
  for (double tilt : {0.17, 0.0, -0.36, -0.7}) {
    const SensorModel model = TiltedModel(tilt);
    const geometry::GroundLocation centre =
        geometry::ImageToGround(model, 0.5 * (model.rows - 1), 0.5 * (model.columns - 1), 0.0);
    const Vector3 up = geometry::CartesianOf({centre.lon, centre.lat, 1.0});
    const Vector3 down = geometry::CartesianOf({centre.lon, centre.lat, 0.0});
    const double cosZenith = -Dot(centre.lineOfSight, Minus(up, down));
    tilts.push_back({tilt, std::acos(cosZenith) / kDegree});
  }
  return tilts;
}

// The sample also pitches 4 degrees forward: the nearest to the nadir is about 4 degrees off it.
TEST(Refraction, TheTiltsSpanNadirToFarOffIt) {
  const std::vector<Tilt> tilts = Tilts();
  for (const Tilt& t : tilts) std::printf("tilt %.2f: incidence %.1f deg\n", t.tilt, t.incidenceDeg);
  EXPECT_LT(tilts.front().incidenceDeg, 5.0);
  EXPECT_GT(tilts.back().incidenceDeg, 40.0);
}

std::vector<std::array<double, 2>> ImagePoints(const SensorModel& model) {
  const double lastRow = model.rows - 0.5, lastCol = model.columns - 0.5;
  return {{-0.5, -0.5},      {-0.5, lastCol},      {lastRow, lastCol},
          {lastRow, -0.5},   {0.5 * lastRow, 0.0}, {0.3 * lastRow, 0.7 * lastCol},
          {1234.25, 5678.75}};
}

// Image to ground: the straight line's point at the height, moved by the header's d along the
// ground toward the satellite's nadir, still at that height.
TEST(Refraction, ImageToGroundMovesTheStraightPointTowardTheNadir) {
  for (const Tilt& t : Tilts()) {
    const SensorModel model = TiltedModel(t.tilt);
    SensorModel straight = model;
    straight.refraction = false;
    for (double height : {-400.0, 0.0, 1500.0, 8800.0}) {
      for (const auto& [row, col] : ImagePoints(model)) {
        SCOPED_TRACE(testing::Message() << "incidence " << t.incidenceDeg << " row " << row << " col " << col
                                        << " height " << height);
        const geometry::GroundLocation line = geometry::ImageToGround(straight, row, col, height);
        const geometry::GroundLocation seen = geometry::ImageToGround(model, row, col, height);
        // The zenith angle and the way to the nadir, from the straight point's own vertical.
        const Vector3 up = Minus(geometry::CartesianOf({line.lon, line.lat, height + 1.0}),
                                 geometry::CartesianOf({line.lon, line.lat, height}));
        const double zenith = std::acos(-Dot(line.lineOfSight, up));
        const Vector3 back = Minus(line.satellite, line.ground);
        const double upwards = Dot(back, up);
        const Vector3 toNadir = {back[0] - upwards * up[0], back[1] - upwards * up[1], back[2] - upwards * up[2]};
        const Vector3 moved = Minus(seen.ground, line.ground);
        EXPECT_NEAR(Length(moved), geometry::RefractionDisplacement(zenith, height), 1e-6);
        EXPECT_GT(Dot(moved, toNadir) / (Length(moved) * Length(toNadir)), 1.0 - 1e-9);
        EXPECT_NEAR(geometry::GeodeticOf(seen.ground).height, height, 1e-6);
        EXPECT_EQ(seen.height, height);
        const geometry::Geodetic check = geometry::GeodeticOf(seen.ground);
        EXPECT_NEAR(check.lon, seen.lon, 1e-12);
        EXPECT_NEAR(check.lat, seen.lat, 1e-12);
        // The line of sight and the satellite are the straight line's.
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(seen.lineOfSight[k], line.lineOfSight[k]);
          EXPECT_EQ(seen.satellite[k], line.satellite[k]);
        }
      }
    }
  }
}

// Ground to image inverts it: image to ground to image to 1e-6 pixel, ground to image to ground
// to a millimetre, over the image's corners and inside, at heights and incidences; the straight
// model sees the refracted point more than half a pixel away wherever the air bends the ray.
TEST(Refraction, GroundToImageInvertsIt) {
  double worstPixels = 0.0, worstMetres = 0.0;
  for (const Tilt& t : Tilts()) {
    const SensorModel model = TiltedModel(t.tilt);
    SensorModel straight = model;
    straight.refraction = false;
    for (double height : {-400.0, 0.0, 1500.0, 8800.0}) {
      for (const auto& [row, col] : ImagePoints(model)) {
        SCOPED_TRACE(testing::Message() << "incidence " << t.incidenceDeg << " row " << row << " col " << col
                                        << " height " << height);
        const geometry::GroundLocation ground = geometry::ImageToGround(model, row, col, height);
        const geometry::ImageLocation image = geometry::GroundToImage(model, ground.lon, ground.lat, height);
        EXPECT_NEAR(image.row, row, 1e-6);
        EXPECT_NEAR(image.col, col, 1e-6);
        EXPECT_LE(image.iterations, 16);
        const geometry::GroundLocation back =
            geometry::ImageToGround(model, std::clamp(image.row, -0.5, model.rows - 0.5),
                                    std::clamp(image.col, -0.5, model.columns - 0.5), height);
        EXPECT_LT(Length(Minus(back.ground, ground.ground)), 1e-3);
        worstPixels = std::max(worstPixels, std::hypot(image.row - row, image.col - col));
        worstMetres = std::max(worstMetres, Length(Minus(back.ground, ground.ground)));
        const geometry::ImageLocation unbent = geometry::GroundToImage(straight, ground.lon, ground.lat, height, 20.0);
        if (t.incidenceDeg > 10.0) {
          EXPECT_GT(std::hypot(unbent.row - row, unbent.col - col), 0.5);
        }
      }
    }
  }
  std::printf("round trips: worst %.1e pixel, %.1e m\n", worstPixels, worstMetres);
}

// The batch gives what one call a point gives, and a DEM's heights are met by refracted rays too.
TEST(Refraction, EveryRoadAppliesIt) {
  const SensorModel model = TiltedModel(-0.36);
  std::vector<std::array<double, 2>> points = ImagePoints(model);
  points.push_back({-3.0, 10.0});  // outside: refused
  const std::vector<geometry::BatchGround> batch = geometry::ImageToGroundBatch(model, points, 250.0);
  ASSERT_EQ(batch.size(), points.size());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const geometry::GroundLocation one = geometry::ImageToGround(model, points[i][0], points[i][1], 250.0);
    ASSERT_TRUE(batch[i].ok) << i;
    EXPECT_EQ(batch[i].lon, one.lon) << i;
    EXPECT_EQ(batch[i].lat, one.lat) << i;
  }
  EXPECT_FALSE(batch.back().ok);

  // Ground that rises to the east, a DEM of it over the scene (a plane: bilinear between its cells is
  // the plane itself): the point found has the ground's height at its own lon/lat, and is the
  // refracted point at that height.
  const geometry::GroundLocation centre =
      geometry::ImageToGround(model, 0.5 * (model.rows - 1), 0.5 * (model.columns - 1), 400.0);
  const auto risingAt = [&](double lon) { return 400.0 + 3000.0 * (lon - centre.lon); };
  const TempFolder folder;
  const geometry::DemHeights rising(WriteDem(
      folder.Path() / "rising.tif", {.system = "EPSG:4326",
                                     .transform = {centre.lon - 0.2, 0.0005, 0.0, centre.lat + 0.2, 0.0, -0.0005},
                                     .width = 800,
                                     .height = 800,
                                     .value = [&](double x, double) { return risingAt(x); },
                                     .noDataCells = {},
                                     .noData = std::nullopt,
                                     .doubles = true}));
  for (const auto& [row, col] : ImagePoints(model)) {
    const geometry::GroundLocation on = geometry::ImageToGroundOn(model, row, col, rising);
    EXPECT_NEAR(on.height, risingAt(on.lon), 2e-3) << row << " " << col;
    const geometry::GroundLocation same = geometry::ImageToGround(model, row, col, on.height);
    EXPECT_NEAR(same.lon, on.lon, 1e-9) << row << " " << col;
    EXPECT_NEAR(same.lat, on.lat, 1e-9) << row << " " << col;
  }
  const geometry::ConstantHeight constant(321.0);
  EXPECT_EQ(geometry::ImageToGroundOn(model, 10.0, 20.0, constant).lon,
            geometry::ImageToGround(model, 10.0, 20.0, 321.0).lon);
}

DocumentFields FieldsOf(const std::string& settings) {
  pugi::xml_document document;
  const std::string xml = "<Dimap_Document><Processing_Information><Product_Settings><Geometric_Settings>" + settings +
                          "</Geometric_Settings></Product_Settings></Processing_Information></Dimap_Document>";
  EXPECT_TRUE(document.load_string(xml.c_str()));
  return ReadDocumentFields(document.document_element());
}

// auto follows the RPC model's setting, else the products'; on and off whatever the document says.
TEST(RefractionChoice, AutoFollowsWhatTheDocumentSays) {
  const struct {
    const char* settings;
    std::optional<bool> products, rpc;
    bool autoApplies;
  } cases[] = {
      {"", std::nullopt, std::nullopt, false},
      {"<ATMOSPHERIC_REFRACTION_SETTING>true</ATMOSPHERIC_REFRACTION_SETTING>"
       "<ATMOSPHERIC_REFRACTION_SETTING_RPC>true</ATMOSPHERIC_REFRACTION_SETTING_RPC>",
       true, true, true},
      {"<ATMOSPHERIC_REFRACTION_SETTING>true</ATMOSPHERIC_REFRACTION_SETTING>", true, std::nullopt, true},
      {"<ATMOSPHERIC_REFRACTION_SETTING_RPC> TRUE </ATMOSPHERIC_REFRACTION_SETTING_RPC>", std::nullopt, true, true},
      {"<ATMOSPHERIC_REFRACTION_SETTING>true</ATMOSPHERIC_REFRACTION_SETTING>"
       "<ATMOSPHERIC_REFRACTION_SETTING_RPC>false</ATMOSPHERIC_REFRACTION_SETTING_RPC>",
       true, false, false},
      {"<ATMOSPHERIC_REFRACTION_SETTING>False</ATMOSPHERIC_REFRACTION_SETTING>", false, std::nullopt, false},
      {"<ATMOSPHERIC_REFRACTION_SETTING>yes</ATMOSPHERIC_REFRACTION_SETTING>", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const DocumentFields fields = FieldsOf(c.settings);
    EXPECT_EQ(fields.refraction, c.products);
    EXPECT_EQ(fields.refractionRpc, c.rpc);
    EXPECT_EQ(AppliesRefraction(RefractionChoice::kAuto, fields), c.autoApplies);
    EXPECT_TRUE(AppliesRefraction(RefractionChoice::kOn, fields));
    EXPECT_FALSE(AppliesRefraction(RefractionChoice::kOff, fields));
  }
}

// What the documents here say: the PHR ones nothing, the PNEO ones true; the samples alike. The
// scene's geometry takes it from the document, or from the choice.
TEST(RefractionChoice, TheDocumentsHereAndTheSceneGeometry) {
  const auto saysOfItself = [](const std::filesystem::path& document) {
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_file(document.c_str())) << document;
    return ReadDocumentFields(xml.document_element());
  };
  EXPECT_EQ(saysOfItself(SampleDocument("phr")).refraction, std::nullopt);
  EXPECT_EQ(saysOfItself(SampleDocument("phr")).refractionRpc, std::nullopt);
  EXPECT_EQ(saysOfItself(SampleDocument("pneo")).refraction, true);
  EXPECT_EQ(saysOfItself(SampleDocument("pneo")).refractionRpc, true);
  for (const auto& [choice, applies] : std::vector<std::pair<RefractionChoice, bool>>{
           {RefractionChoice::kAuto, true}, {RefractionChoice::kOn, true}, {RefractionChoice::kOff, false}}) {
    const SceneGeometry scene =
        MakeSceneGeometry(PneoSample().road, DeliveryFile::OnDisk(SampleDocument("pneo")), choice);
    EXPECT_EQ(scene.model.refraction, applies);
    EXPECT_EQ(scene.fields.refractionRpc, true);
  }
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const std::filesystem::path& document : RealDocuments("phr")) {
    const DocumentFields fields = saysOfItself(document);
    EXPECT_FALSE(fields.refraction.has_value() || fields.refractionRpc.has_value()) << document;
  }
  for (const std::filesystem::path& document : RealDocuments("pneo")) {
    const DocumentFields fields = saysOfItself(document);
    EXPECT_EQ(fields.refraction, true) << document;
    EXPECT_EQ(fields.refractionRpc, true) << document;
  }
}

}  // namespace
