// The sun and ground sample distances the simulator writes into its documents' Use_Area: the sun
// where the real documents' producer puts it, at their centre's time and place; one pixel's ground
// extent times the pixels of a side of the footprint is that side's length.
#include <gtest/gtest.h>

#include <cmath>

#include <pugixml.hpp>

#include "tests/support/document_folders.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/sun_and_ground.h"

namespace {

using namespace simulator;

TEST(SimulatorSun, WhereTheRealDocumentsPutIt) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  std::vector<std::filesystem::path> documents = RealDocuments("phr");
  for (const auto& document : RealDocuments("pneo")) documents.push_back(document);
  ASSERT_FALSE(documents.empty());
  for (const auto& document : documents) {
    SCOPED_TRACE(document.string());
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(document.c_str()));
    const pugi::xml_node centre = xml.select_node("//Dataset_Extent/Center").node();
    const pugi::xml_node values = xml.select_node("//Use_Area/Located_Geometric_Values[LOCATION_TYPE='Center']").node();
    const std::optional<CivilTime> time = ParseCivilTime(values.child_value("TIME"));
    ASSERT_TRUE(time.has_value());
    const SunAngles sun =
        SunAnglesAt(*time, 0.0, std::stod(centre.child_value("LON")), std::stod(centre.child_value("LAT")));
    // The producer's own ephemeris and refraction differ from ours by a few tenths of a degree.
    EXPECT_NEAR(sun.azimuth, std::stod(values.child("Solar_Incidences").child_value("SUN_AZIMUTH")), 0.5);
    EXPECT_NEAR(sun.elevation, std::stod(values.child("Solar_Incidences").child_value("SUN_ELEVATION")), 0.5);
  }
}

TEST(SimulatorSun, NoonAndMidnight) {
  // The June solstice of 2024, 20 June 20:51 UTC: at the tropic the sun stands near the zenith at
  // its noon (about 12:02 UTC on the Greenwich meridian), and below the horizon at midnight.
  const CivilTime noon{2024, 6, 20, int64_t{12} * 3600 * 1000000 + int64_t{2} * 60 * 1000000};
  EXPECT_NEAR(SunAnglesAt(noon, 0.0, 0.0, 23.44).elevation, 90.0, 0.5);
  EXPECT_NEAR(SunAnglesAt(noon, 0.0, 0.0, 0.0).elevation, 90.0 - 23.44, 0.5);
  EXPECT_NEAR(std::remainder(SunAnglesAt(noon, 0.0, 0.0, 0.0).azimuth, 360.0), 0.0, 2.0);  // north of the equator
  EXPECT_NEAR(SunAnglesAt(noon, 0.0, 0.0, 50.0).azimuth, 180.0, 2.0);                      // south of Europe
  EXPECT_NEAR(SunAnglesAt(noon, 12.0 * 3600.0, 0.0, 0.0).elevation, -(90.0 - 23.44), 0.5);
  // Morning in the east, afternoon in the west.
  EXPECT_NEAR(SunAnglesAt(noon, -4.0 * 3600.0, 0.0, 45.0).azimuth, 90.0, 15.0);
  EXPECT_NEAR(SunAnglesAt(noon, 4.0 * 3600.0, 0.0, 45.0).azimuth, 270.0, 15.0);
}

TEST(SimulatorGroundSampleDistance, TimesThePixelsOfASideIsItsLength) {
  for (const SceneConfig& config : {SamplePhrConfig(), SamplePneoConfig()}) {
    SCOPED_TRACE(config.name);
    const Scene scene = MakeScene(config);
    const double rows = config.rows, columns = config.columns;
    const double middleRow = std::round(rows / 2.0), middleColumn = std::round(columns / 2.0);
    auto distance = [&](double r1, double c1, double r2, double c2) {
      const Vec3 d = EarthFixedFromGeodetic(GroundPointOfPixel(scene, r1, c1)) -
                     EarthFixedFromGeodetic(GroundPointOfPixel(scene, r2, c2));
      return std::sqrt(Dot(d, d));
    };
    const GroundSampleDistance gsd = GroundSampleDistanceOfPixel(scene, middleRow, middleColumn);
    EXPECT_NEAR(gsd.acrossTrack * (columns - 1.0), distance(middleRow, 1.0, middleRow, columns),
                0.01 * gsd.acrossTrack * columns);
    EXPECT_NEAR(gsd.alongTrack * (rows - 1.0), distance(1.0, middleColumn, rows, middleColumn),
                0.01 * gsd.alongTrack * rows);
    EXPECT_GT(gsd.acrossTrack, 0.2);
    EXPECT_LT(gsd.acrossTrack, 1.0);
  }
}

}  // namespace
