// The model of a record: its reading of the samples, image to ground and back, the points it
// refuses, and the records it refuses. The record is the plug-in's own of a real Pleiades document.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/document_folders.h"

namespace {

using geometry::GeometryError;
using geometry::SensorModel;

// Never destroyed: a presented document lives no longer than the private folder of its thread,
// which goes with the thread, before the static objects of the program.
const LoadedScene& Scene() {
  static const LoadedScene* scene =
      new LoadedScene(LoadScene(RealDocument("phr", "DIM_PHR1B_P_202501190507246_SEN_7249969101-1.XML")));
  return *scene;
}

const SensorModel& Model() {
  static const SensorModel model = geometry::MakeSensorModel(Scene().Record());
  return model;
}

// At a sample's own time the interpolation gives the sample back: its position, and the matrix of
// its three angles (rebuilt through the quaternions, sign-aligned).
TEST(SensorModel, StateAtSampleTimesIsTheSample) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const GenericParameters& record = Scene().Record();
  for (int k : {0, 1, 4, 100, 196, 199, 200}) {
    const GenericSample& s = record.samples[k];
    const geometry::SatelliteState state = geometry::StateAtRow(Model(), s.relTime / record.linePeriod);
    EXPECT_NEAR(state.position[0], s.posX, 1e-6) << k;
    EXPECT_NEAR(state.position[1], s.posY, 1e-6) << k;
    EXPECT_NEAR(state.position[2], s.posZ, 1e-6) << k;
    EXPECT_NEAR(state.velocity[2], s.velZ, 1e-9) << k;
    const geometry::Matrix3 m = geometry::MatrixOfAngles({s.angle1, s.angle2, s.angle3});
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(state.attitude[e], m[e], 1e-12) << k << " element " << e;
  }
  EXPECT_THROW(geometry::StateAtRow(Model(), record.samples[0].relTime / record.linePeriod - 1.0), GeometryError);
  EXPECT_THROW(geometry::StateAtRow(Model(), record.samples[200].relTime / record.linePeriod + 1.0), GeometryError);
}

// Image to ground to image over the whole image, corners included, at three heights.
TEST(SensorModel, RoundTripsAtThreeHeights) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const SensorModel& model = Model();
  for (double height : {-400.0, 1500.0, 8800.0}) {
    for (double row : {-0.5, 0.0, 0.25 * model.rows, 0.5 * model.rows + 0.3, model.rows - 1.0, model.rows - 0.5}) {
      for (double col : {-0.5, 0.0, 1234.56, model.columns - 1.0, model.columns - 0.5}) {
        SCOPED_TRACE(testing::Message() << "row " << row << " col " << col << " height " << height);
        const geometry::GroundLocation ground = geometry::ImageToGround(model, row, col, height);
        const geometry::Geodetic check = geometry::GeodeticOf(ground.ground);
        EXPECT_NEAR(check.height, height, 1e-6);
        // The ground point lies on the line of sight from the satellite.
        const geometry::Vector3 d = {ground.ground[0] - ground.satellite[0], ground.ground[1] - ground.satellite[1],
                                     ground.ground[2] - ground.satellite[2]};
        const double range = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k] / range, ground.lineOfSight[k], 1e-12);
        const geometry::ImageLocation image = geometry::GroundToImage(model, ground.lon, ground.lat, height);
        EXPECT_NEAR(image.row, row, 1e-6);
        EXPECT_NEAR(image.col, col, 1e-6);
        EXPECT_LE(image.iterations, 8);
        EXPECT_LT(image.misclosure, 1e-2);
      }
    }
  }
}

// The batch call gives what one call a point gives, and refuses the same points.
TEST(SensorModel, BatchAgreesWithSingleCalls) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const SensorModel& model = Model();
  std::vector<std::array<double, 2>> points;
  for (double row : {0.0, 0.0, 17.5, 17.5, 9000.0, -3.0}) {
    for (double col : {0.0, 4000.25, 9298.0, 9400.0}) points.push_back({row, col});
  }
  const std::vector<geometry::BatchGround> batch = geometry::ImageToGroundBatch(model, points, 250.0);
  ASSERT_EQ(batch.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << points[i][0] << " col " << points[i][1]);
    const bool inside = points[i][0] >= -0.5 && points[i][1] <= model.columns - 0.5;
    ASSERT_EQ(batch[i].ok, inside);
    if (!inside) continue;
    const geometry::GroundLocation one = geometry::ImageToGround(model, points[i][0], points[i][1], 250.0);
    EXPECT_EQ(batch[i].lon, one.lon);
    EXPECT_EQ(batch[i].lat, one.lat);
  }
}

// Points that no line of the scene sees, and image points outside the image, are refused.
TEST(SensorModel, RefusesPointsOffTheScene) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const SensorModel& model = Model();
  const geometry::GroundLocation centre = geometry::ImageToGround(model, 0.5 * model.rows, 0.5 * model.columns, 0.0);
  const geometry::GroundLocation first = geometry::ImageToGround(model, 0.0, 0.5 * model.columns, 0.0);
  const geometry::GroundLocation left = geometry::ImageToGround(model, 0.5 * model.rows, 0.0, 0.0);
  // Steps of a few pixels beyond the first row and the first column, and far away.
  const double alongLon = first.lon - centre.lon, alongLat = first.lat - centre.lat;
  const double acrossLon = left.lon - centre.lon, acrossLat = left.lat - centre.lat;
  const struct {
    const char* what;
    double lon, lat;
  } cases[] = {
      {"before the first row", first.lon + alongLon * 4.0 / model.rows, first.lat + alongLat * 4.0 / model.rows},
      {"far before the scene", centre.lon + 3.0 * alongLon, centre.lat + 3.0 * alongLat},
      {"beside the first column", left.lon + acrossLon * 4.0 / model.columns,
       left.lat + acrossLat * 4.0 / model.columns},
      {"on the other side of the Earth", centre.lon - 180.0, -centre.lat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(geometry::GroundToImage(model, c.lon, c.lat, 0.0), GeometryError);
  }
  // A margin lets the point just before the first row be measured, outside the image.
  const geometry::ImageLocation outside = geometry::GroundToImage(model, cases[0].lon, cases[0].lat, 0.0, 10.0);
  EXPECT_NEAR(outside.row, -2.0, 0.1);
  EXPECT_THROW(geometry::GroundToImage(model, centre.lon, 91.0, 0.0), GeometryError);
  EXPECT_THROW(geometry::GroundToImage(model, NAN, centre.lat, 0.0), GeometryError);

  for (const auto& [row, col] : std::vector<std::pair<double, double>>{
           {-0.51, 0.0}, {model.rows - 0.49, 0.0}, {0.0, -0.51}, {0.0, model.columns - 0.49}, {NAN, 0.0}}) {
    EXPECT_THROW(geometry::ImageToGround(model, row, col, 0.0), GeometryError) << row << " " << col;
  }
}

// A record copied with one fault: the model refuses it with the reason.
TEST(SensorModel, RefusesRecordsThatMakeNoModel) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const GenericParameters& real = Scene().Record();
  const struct {
    const char* what;
    std::function<void(GenericParameters&, std::vector<GenericSample>&)> spoil;
    const char* reason;
  } cases[] = {
      {"angle2 at 90 degrees", [](auto&, auto& s) { s[57].angle2 = M_PI / 2.0; }, "do not fix the attitude"},
      {"angle2 within 1e-3 of it", [](auto&, auto& s) { s[3].angle2 = -(M_PI / 2.0 - 5e-4); }, "do not fix"},
      {"a NaN angle, as the plug-in's asin gives", [](auto&, auto& s) { s[9].angle2 = std::nan(""); }, "not finite"},
      {"times that go back", [](auto&, auto& s) { s[120].relTime = s[119].relTime; }, "do not increase"},
      {"seven samples", [](auto& r, auto&) { r.sampleCount = 7; }, "fewer than 8"},
      {"no line period", [](auto& r, auto&) { r.linePeriod = 0.0; }, "line period"},
      {"no focal length", [](auto& r, auto&) { r.focalLength = -12900.0; }, "camera"},
      {"no look angles", [](auto& r, auto&) { r.lookAngleCoeffs = nullptr; }, "look-angle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GenericParameters record = real;
    std::vector<GenericSample> samples(real.samples, real.samples + real.sampleCount);
    c.spoil(record, samples);
    record.samples = samples.data();
    try {
      geometry::MakeSensorModel(record);
      ADD_FAILURE() << "accepted";
    } catch (const GeometryError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

}  // namespace
