// The footprint a simulated document gives is where its own orbit, attitude and look angles put
// the corner and centre pixels: re-intersected from the written values, not from the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/simulator/document_values.h"
#include "tools/simulator/dimap_writer.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/wgs84.h"

namespace simulator_test {
namespace {

using simulator::SceneConfig;

// Each labelled scene is simulated, written as document text and parsed back, so the checks
// compare values within one document and take the raster size and ground height from the
// configuration. FootprintCases feeds the parameterised tests, which rebuild the document for
// every scene. The last test stands apart: it repeats the first vertex's intersection with the
// look angles as written and expects a large miss.
struct FootprintCase {
  std::string label;
  SceneConfig config;
};

std::vector<FootprintCase> FootprintCases() {
  std::vector<FootprintCase> cases{{"phr_sample", simulator::SamplePhrConfig()},
                                   {"pneo_sample", simulator::SamplePneoConfig()}};
  cases.push_back({"phr_full_swath_high_latitude", simulator::FullSwathHighLatitudePhrConfig()});
  // Starts from the PNEO sample, then sets roll and pitch of opposite sign, a southern latitude
  // and raised ground, so that sign and height terms matter.
  SceneConfig southern = simulator::SamplePneoConfig();
  southern.quaternionCount = 1000;
  southern.rollDeg = 25.0;
  southern.pitchDeg = -12.0;
  southern.subSatelliteLatDeg = -35.0;
  southern.subSatelliteLonDeg = 150.0;
  southern.groundHeight = 2500.0;
  cases.push_back({"pneo_long_list_southern", southern});
  // Scenes that cross midnight: times, polynomial offset and day carry must agree.
  SceneConfig phrMidnight = simulator::SamplePhrConfig();
  // ParseCivilTime returns an optional that is dereferenced unchecked, so the literal must be a
  // valid time. With 0.3 s left on 31 December, the day carry reaches the year.
  phrMidnight.start = *simulator::ParseCivilTime("2024-12-31T23:59:59.7");
  cases.push_back({"phr_across_midnight", phrMidnight});
  SceneConfig pneoMidnight = simulator::SamplePneoConfig();
  // 0.1 s before the end of February in a common year: the next day is 1 March.
  pneoMidnight.start = *simulator::ParseCivilTime("2023-02-28T23:59:59.9");
  cases.push_back({"pneo_across_midnight", pneoMidnight});
  return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FootprintCase.
void PrintTo(const FootprintCase& c, std::ostream* os) { *os << c.label; }

class FootprintTest : public testing::TestWithParam<FootprintCase> {};

TEST_P(FootprintTest, VerticesAreWhereTheDocumentsOwnLinesOfSightMeetTheGround) {
  const SceneConfig& config = GetParam().config;
  const DocumentValues d = ReadDocumentValues(simulator::WriteDimapDocument(simulator::MakeScene(config)));
  // Fatal, because the loop below indexes the five-row table by vertex number.
  ASSERT_EQ(d.vertices.size(), 5u);
  const double rows = config.rows, cols = config.columns;
  const double expectedPixels[5][2] = {{1, 1},
                                       {1, cols},
                                       {rows, cols},
                                       {rows, 1},
                                       {static_cast<double>(simulator::MiddleOf(config.rows)),
                                        static_cast<double>(simulator::MiddleOf(config.columns))}};
  for (size_t i = 0; i < d.vertices.size(); ++i) {
    const FootprintPoint& v = d.vertices[i];
    EXPECT_EQ(v.row, expectedPixels[i][0]) << "vertex " << i;
    EXPECT_EQ(v.col, expectedPixels[i][1]) << "vertex " << i;
    // Both points are taken at the same height, so the 5 mm limit compares like with like.
    const simulator::Vec3 written = simulator::EarthFixedFromGeodetic({v.lon, v.lat, config.groundHeight});
    const simulator::Vec3 reintersected =
        DocumentGroundPoint(d, d.productLookAngles, v.row, v.col, config.groundHeight);
    EXPECT_LT(simulator::Norm(reintersected - written), 0.005) << "vertex " << i;
  }
}

TEST_P(FootprintTest, ImageIsNorthUpAndEastRightLikeADescendingPass) {
  const SceneConfig& config = GetParam().config;
  const DocumentValues d = ReadDocumentValues(simulator::WriteDimapDocument(simulator::MakeScene(config)));
  ASSERT_EQ(d.vertices.size(), 5u);
  EXPECT_GT(d.vertices[0].lat, d.vertices[3].lat);  // row 1 north of the last row
  // Longitudes are compared as plain numbers, so a new scene must not straddle the 180 degree
  // meridian.
  EXPECT_GT(d.vertices[1].lon, d.vertices[0].lon);  // column 1 west of the last column
}

// The label becomes part of the test name: keep it unique, with letters, digits and underscores
// only.
INSTANTIATE_TEST_SUITE_P(Scenes, FootprintTest, testing::ValuesIn(FootprintCases()),
                         [](const auto& param) { return param.param.label; });

TEST(CroppedPhrScene, LookAnglesReadWithoutTheSwathOffsetMissTheFootprintByKilometres) {
  const SceneConfig config = simulator::SamplePhrConfig();
  // With a first detector column of 1 there would be no offset to leave out, and the test would
  // show nothing.
  ASSERT_GT(config.firstDetectorColumn, 1);
  const DocumentValues d = ReadDocumentValues(simulator::WriteDimapDocument(simulator::MakeScene(config)));
  ASSERT_FALSE(d.vertices.empty());
  const FootprintPoint& v = d.vertices[0];
  const simulator::Vec3 written = simulator::EarthFixedFromGeodetic({v.lon, v.lat, config.groundHeight});
  const simulator::Vec3 notRebased = DocumentGroundPoint(d, d.writtenLookAngles, v.row, v.col, config.groundHeight);
  EXPECT_GT(simulator::Norm(notRebased - written), 5000.0);
}

}  // namespace
}  // namespace simulator_test
