// The project's DIMAP library opens the committed sample scenes and reads back the values the
// simulator put in them, in its units and with PHR look angles re-based to product columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dimap_library.h"
#include "tools/simulator/attitude_polynomials.h"
#include "tools/simulator/civil_time.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/scene.h"
#include "tools/simulator/viewing_angles.h"

namespace simulator_test {
namespace {

namespace fs = std::filesystem;
using simulator::SceneConfig;

// Widens byte by byte, which is right for ASCII text only. The times compared here are digits and
// ASCII signs.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The path is built from the sensor and the configuration's name, so a renamed sample
// configuration needs its XML file renamed with it.
fs::path SamplePath(const SceneConfig& config) {
  const char* folder = config.sensor == simulator::Sensor::Phr ? "phr" : "pneo";
  return fs::path(PLEIADES_SOURCE_DIR) / "samples" / folder / (config.name + ".xml");
}

// Opens the sample with the profile its sensor implies and hands ownership to the caller. The
// result is null when the factory gives no document or one of another class, so callers assert on
// it before use.
std::unique_ptr<PleiadesDimapDocument> OpenSample(const SceneConfig& config) {
  DimapDocumentFactory factory;
  const std::wstring profile = config.sensor == simulator::Sensor::Phr ? L"PHR_SENSOR" : L"PNEO_SENSOR";
  std::unique_ptr<DimapDocument> document(factory.DocumentOpenWithType(SamplePath(config).wstring(), profile));
  EXPECT_NE(document, nullptr) << SamplePath(config);
  // The class is checked while the first pointer still owns the document, so one of another class
  // is freed on return. Only after that does release pass the ownership on, which keeps the
  // document from being deleted twice or leaked.
  if (dynamic_cast<PleiadesDimapDocument*>(document.get()) == nullptr) return nullptr;
  return std::unique_ptr<PleiadesDimapDocument>(static_cast<PleiadesDimapDocument*>(document.release()));
}

// The checks both profiles share. The scene is built again from the configuration, so the expected
// values come from the present model and not from stored numbers. A failed ASSERT leaves only this
// function and the calling test goes on, which is why the tests open and assert the document again
// for themselves.
void ExpectValuesOfTheScene(const SceneConfig& config) {
  const auto scene = simulator::MakeScene(config);
  const auto document = OpenSample(config);
  ASSERT_NE(document, nullptr);

  // The root node reads the same file on its own, so the profile is compared between two routes
  // into the library.
  DimapRootNode root;
  root.Initialize(SamplePath(config).wstring());
  EXPECT_EQ(root.GetProfileName(), document->MetadataIdGet().ProfileGet());

  const auto dimensions = document->RasterDimensionsGet();
  EXPECT_EQ(dimensions.NColsGet(), config.columns);
  EXPECT_EQ(dimensions.NRowsGet(), config.rows);
  EXPECT_EQ(dimensions.NBandsGet(), 1);
  EXPECT_EQ(document->RasterCSGet().PixelOriginGet(), 1);
  EXPECT_EQ(document->CoordRefSysGet().ProjCodeGet(), L"epsg:4326");

  // The footprint: the model's ground points of the corners, written with every digit.
  const auto vertices = document->FrameVerticesGet();
  ASSERT_EQ(vertices.size(), 4u);
  // Row and column pairs, counted from one, going round the image from its first pixel along the
  // first row. The vertices are compared by index, so the order counts as well as the values.
  const double corners[4][2] = {
      {1, 1}, {1, double(config.columns)}, {double(config.rows), double(config.columns)}, {double(config.rows), 1}};
  for (size_t i = 0; i < 4; ++i) {
    const auto truth = simulator::GroundPointOfPixel(scene, corners[i][0], corners[i][1]);
    EXPECT_EQ(vertices[i].FrameRowGet(), corners[i][0]);
    EXPECT_EQ(vertices[i].FrameColGet(), corners[i][1]);
    EXPECT_EQ(vertices[i].FrameLonGet(), truth.lonDeg);
    EXPECT_EQ(vertices[i].FrameLatGet(), truth.latDeg);
  }

  const auto stamp = document->TimeStampGet();
  // The document gives the period in milliseconds or microseconds and the library in seconds. The
  // change of unit may move the last bits, so this is a tolerance and not an equality.
  EXPECT_NEAR(stamp.LinePeriodGet(), config.linePeriod, 1e-18);
  // The number of decimals in the reference time differs by profile, and the texts are compared
  // whole, so a wrong count fails even for the same instant.
  const int decimals = config.sensor == simulator::Sensor::Phr ? 7 : 6;
  EXPECT_EQ(stamp.ReferenceTimeGet(), Wide(simulator::FormatDimapTime(config.start, 0.0, decimals)));
  EXPECT_EQ(stamp.ReferenceLineGet(), 1);

  const auto instrument = document->InstrumentConfigurationGet();
  EXPECT_NEAR(instrument.FocalLength(), config.focalLength, 1e-12);
  EXPECT_NEAR(instrument.DetectorSizeX(), config.detectorSize, 1e-18);
  EXPECT_NEAR(instrument.DetectorSizeY(), config.detectorSize, 1e-18);

  const auto look = document->PolynomialLookAnglesGet();
  ASSERT_EQ(look.size(), 1u);
  // Moving the column origin changes only the constant terms, by the slope times the shift. They
  // are therefore compared within rounding, while the slopes must come back exactly.
  const simulator::LookAngles product = simulator::ProductLookAngles(config);
  EXPECT_NEAR(look[0].XPolyGet().Coeff0Get(), product.x0, 1e-15);
  EXPECT_EQ(look[0].XPolyGet().Coeff1Get(), product.x1);
  EXPECT_NEAR(look[0].YPolyGet().Coeff0Get(), product.y0, 1e-15);
  EXPECT_EQ(look[0].YPolyGet().Coeff1Get(), product.y1);

  const auto ephemeris = document->EphemerisPointsGet();
  const auto times = simulator::EphemerisTimes(scene);
  ASSERT_EQ(ephemeris.size(), times.size());
  // The listed times are whole microseconds from the start of the scene, and the model takes
  // seconds.
  const auto first = simulator::StateAtTime(scene, static_cast<double>(times[0]) * 1e-6);
  EXPECT_NEAR(ephemeris[0].PositionGet().XValueGet(), first.position.x, 1e-4);
  EXPECT_NEAR(ephemeris[0].VelocityGet().ZValueGet(), first.velocity.z, 1e-7);
  EXPECT_EQ(ephemeris[0].TimeGet(),
            Wide(simulator::FormatDimapTime(config.start, static_cast<double>(times[0]) * 1e-6, 6)));

  const auto source = document->SceneSourceGet();
  const auto center =
      simulator::ViewingAnglesOfPixel(scene, simulator::MiddleOf(config.rows), simulator::MiddleOf(config.columns));
  // Exact equality holds only while the committed sample and the present model agree to the last
  // bit. A change in the model's arithmetic calls for the samples to be written again.
  EXPECT_EQ(source.IncidenceAngleGet(), center.incidence);
  EXPECT_EQ(source.AcrossTrackViewingAngleGet(), center.acrossTrack);
}

TEST(SamplesThroughTheDimapLibrary, PhrSampleReadsBackItsValuesAndPolynomials) {
  const SceneConfig config = simulator::SamplePhrConfig();
  ExpectValuesOfTheScene(config);
  const auto document = OpenSample(config);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->SceneSourceGet().ImagingModeGet(), L"P");
  const auto polynomials = document->QuaternionPolynomialsGet();
  // The fit is repeated with degree 3, the order expected of the document. Offset, scale and
  // coefficients must match exactly, so another degree or a changed fit fails here until the
  // sample is regenerated.
  const auto fitted = simulator::FitAttitudePolynomials(simulator::MakeScene(config), 3);
  EXPECT_EQ(polynomials.OrderGet(), 3);
  EXPECT_EQ(polynomials.OffsetGet(), fitted.offset);
  EXPECT_EQ(polynomials.ScaleGet(), fitted.scale);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(polynomials.Q0Get(k), fitted.coefficients[0][k]);
    EXPECT_EQ(polynomials.Q3Get(k), fitted.coefficients[3][k]);
  }
  // A cubic has the coefficients 0 to 3. Asking for one beyond them gives zero.
  EXPECT_EQ(polynomials.Q1Get(4), 0.0);
  EXPECT_EQ(polynomials.Q2Get(5), 0.0);
}

TEST(SamplesThroughTheDimapLibrary, PneoSampleReadsBackItsValuesAndQuaternionList) {
  const SceneConfig config = simulator::SamplePneoConfig();
  ExpectValuesOfTheScene(config);
  const auto document = OpenSample(config);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->SceneSourceGet().ImagingModeGet(), L"PAN");
  // This profile carries its attitudes as a list, and the library reports order 0 for the
  // polynomials that are not there.
  EXPECT_EQ(document->QuaternionPolynomialsGet().OrderGet(), 0);
  const auto scene = simulator::MakeScene(config);
  const auto list = document->QuaternionListGet();
  const auto times = simulator::QuaternionListTimes(scene);
  // The sizes are asserted first because the loop uses one index for both lists.
  ASSERT_EQ(list.size(), times.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const double t = static_cast<double>(times[i]) * 1e-6;
    // A quaternion and its negative are the same rotation, but components are compared here, so
    // the list must also keep the model's choice of sign.
    const auto q = simulator::AttitudeQuaternionAt(scene, t);
    EXPECT_EQ(list[i].Q0Get(), q.q0);
    EXPECT_EQ(list[i].Q3Get(), q.q3);
    EXPECT_EQ(list[i].TimeGet(), Wide(simulator::FormatDimapTime(config.start, t, 6)));
  }
}

}  // namespace
}  // namespace simulator_test
