// The truth beside a simulated scene and the RPC model fitted to it. The truth must be the
// model's own ground points, bit for bit; the RPC document, read and evaluated here from its XML
// text (not through the simulator's fit), must give the truth back within the accuracy it states,
// in its profile's pixel numbering, and be laid out like the ground segment's RPC documents.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/document_folders.h"
#include "tests/support/simulated_truth.h"
#include "tools/simulator/dimap_writer.h"
#include "tools/simulator/rpc_model.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/truth.h"

namespace simulator_test {
namespace {

using simulator::SceneConfig;

// The whole text must be one number: empty text, a leading blank or trailing characters record a
// test failure. The test goes on after that, with NAN if nothing could be parsed.
double Number(const char* text) {
  double value = NAN;
  const std::string_view view(text);
  const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
  EXPECT_TRUE(result.ec == std::errc() && result.ptr == view.data() + view.size()) << "not a number: " << text;
  return value;
}

// An RPC document as its text says, evaluated the RPC00B way.
struct RpcText {
  std::string profile, subprofile;
  // The evaluation functions use these positions by number, so the order must match the list of
  // names in ReadRpcText.
  double off[5] = {}, scale[5] = {};  // line, samp, lat, lon, height
  // Each numerator is followed by its denominator, so a ratio is formed from rows 2n and 2n + 1.
  double coefficients[8][20] = {};    // LINE_NUM, LINE_DEN, SAMP_NUM, SAMP_DEN, LON_NUM, LON_DEN, LAT_NUM, LAT_DEN
  // They stay NAN until the document's comment has been found and parsed, which lets a test tell a
  // missing statement from a perfect fit.
  double statedPixels = NAN, statedMetres = NAN;
};

RpcText ReadRpcText(const std::string& xml) {
  pugi::xml_document document;
  // pugixml drops comments by default, and the stated accuracy stands in one, so comment parsing
  // has to be switched on.
  EXPECT_TRUE(document.load_string(xml.c_str(), pugi::parse_default | pugi::parse_comments));
  RpcText r;
  const pugi::xml_node root = document.child("Dimap_Document");
  r.profile = root.child("Metadata_Identification").child_value("METADATA_PROFILE");
  r.subprofile = root.child("Metadata_Identification").child_value("METADATA_SUBPROFILE");
  const pugi::xml_node rfm = root.child("Rational_Function_Model").child("Global_RFM");
  const pugi::xml_node validity = rfm.child("RFM_Validity");
  // Longitude is LONG in the validity tags but LON in the coefficient tags below, so the two lists
  // cannot share their names.
  const char* names[5] = {"LINE", "SAMP", "LAT", "LONG", "HEIGHT"};
  for (int k = 0; k < 5; ++k) {
    r.off[k] = Number(validity.child_value((std::string(names[k]) + "_OFF").c_str()));
    r.scale[k] = Number(validity.child_value((std::string(names[k]) + "_SCALE").c_str()));
  }
  const char* prefixes[8] = {"LINE_NUM", "LINE_DEN", "SAMP_NUM", "SAMP_DEN",
                             "LON_NUM",  "LON_DEN",  "LAT_NUM",  "LAT_DEN"};
  for (int p = 0; p < 8; ++p) {
    // The first four rows belong to the ground-to-image direction and the last four to its
    // inverse, each under its own parent element. The tags count coefficients from 1, the array
    // from 0.
    const pugi::xml_node values = rfm.child(p < 4 ? "GroundtoImage_Values" : "ImagetoGround_Values");
    for (int k = 0; k < 20; ++k)
      r.coefficients[p][k] =
          Number(values.child_value((std::string(prefixes[p]) + "_COEFF_" + std::to_string(k + 1)).c_str()));
  }
  // The comment states the fit's worst residuals: "... worst residual X pixel ..., Y m ...".
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    // Only comments at the top level of the document are looked at, beside the root element and
    // not inside it.
    if (node.type() != pugi::node_comment) continue;
    const std::string text = node.value();
    const size_t at = text.find("worst residual ");
    if (at == std::string::npos) continue;
    // 15 is the length of "worst residual ", so parsing starts at the first digit. The 23 below
    // likewise skips "pixel ground to image, ". From "worst residual 3e-06 pixel ground to image,
    // 2e-06 m" come 3e-06 pixel and 2e-06 m.
    const char* begin = text.c_str() + at + 15;
    const auto pixels = std::from_chars(begin, text.c_str() + text.size(), r.statedPixels);
    const size_t metresAt = text.find("pixel ground to image, ", at);
    if (pixels.ec == std::errc() && metresAt != std::string::npos)
      std::from_chars(text.c_str() + metresAt + 23, text.c_str() + text.size(), r.statedMetres);
  }
  return r;
}

// RPC00B: 1 x y h xy xh yh x2 y2 h2 xyh x3 xy2 xh2 x2y y3 yh2 x2h y2h h3.
double Cubic(const double* c, double x, double y, double h) {
  // The order of the terms ties each one to its coefficient: c[4] multiplies x * y and c[11]
  // multiplies x cubed. Callers pass normalised values, with x the longitude or the sample and y
  // the latitude or the line.
  const double t[20] = {1,         x,         y,         h,         x * y,     x * h,     y * h,
                        x * x,     y * y,     h * h,     x * y * h, x * x * x, x * y * y, x * h * h,
                        x * x * y, y * y * y, y * h * h, x * x * h, y * y * h, h * h * h};
  double sum = 0.0;
  for (int k = 0; k < 20; ++k) sum += c[k] * t[k];
  return sum;
}

// {line, sample} in the RPC's numbering.
std::pair<double, double> GroundToImage(const RpcText& r, double lon, double lat, double height) {
  const double x = (lon - r.off[3]) / r.scale[3], y = (lat - r.off[2]) / r.scale[2];
  const double h = (height - r.off[4]) / r.scale[4];
  return {Cubic(r.coefficients[0], x, y, h) / Cubic(r.coefficients[1], x, y, h) * r.scale[0] + r.off[0],
          Cubic(r.coefficients[2], x, y, h) / Cubic(r.coefficients[3], x, y, h) * r.scale[1] + r.off[1]};
}

// {lon, lat} of (line, sample) in the RPC's numbering.
std::pair<double, double> ImageToGround(const RpcText& r, double line, double sample, double height) {
  // Here x is the sample and y the line, the reverse of the argument order. Exchanging them would
  // pair the coefficients with the wrong terms.
  const double x = (sample - r.off[1]) / r.scale[1], y = (line - r.off[0]) / r.scale[0];
  const double h = (height - r.off[4]) / r.scale[4];
  return {Cubic(r.coefficients[4], x, y, h) / Cubic(r.coefficients[5], x, y, h) * r.scale[3] + r.off[3],
          Cubic(r.coefficients[6], x, y, h) / Cubic(r.coefficients[7], x, y, h) * r.scale[2] + r.off[2]};
}

// A scene to fit and check, together with the pixel numbering its RPC document is expected to use.
struct TruthCase {
  std::string label;
  SceneConfig config;
  int rpcFirstPixel;  // the RPC's number of the centre of the first pixel
};

// Besides the two sample scenes, the list stretches the fit: a full swath at high latitude, and a
// strip of 100000 rows seen with a 30 degree roll over ground at 4000 m.
std::vector<TruthCase> TruthCases() {
  std::vector<TruthCase> cases{{"phr_sample", simulator::SamplePhrConfig(), 1},
                               {"pneo_sample", simulator::SamplePneoConfig(), 0}};
  cases.push_back({"phr_full_swath_high_latitude", simulator::FullSwathHighLatitudePhrConfig(), 1});
  SceneConfig longSteep = simulator::SamplePneoConfig();
  longSteep.rows = 100000;
  longSteep.rollDeg = 30.0;
  longSteep.subSatelliteLatDeg = -35.0;
  longSteep.groundHeight = 4000.0;
  cases.push_back({"pneo_long_steep_high_ground", longSteep, 0});
  return cases;
}

// GoogleTest finds this by argument lookup and prints the label where it would otherwise dump the
// bytes of the case.
void PrintTo(const TruthCase& c, std::ostream* os) { *os << c.label; }

class TruthTest : public testing::TestWithParam<TruthCase> {};

// Equality is exact because the grid and the check should come from the same computation, so even
// a difference in the last bit counts as a failure.
TEST_P(TruthTest, TruthIsTheModelsOwnGroundPointsOverTheWholeImageAtThreeHeights) {
  const SceneConfig& config = GetParam().config;
  const simulator::Scene scene = simulator::MakeScene(config);
  const std::vector<simulator::TruthPoint> truth = simulator::TruthGrid(scene);
  // The sets gather the distinct values of each axis in ascending order, so their ends are the
  // smallest and largest ones.
  std::set<double> heights, rows, cols;
  for (const simulator::TruthPoint& p : truth) {
    heights.insert(p.height);
    rows.insert(p.row);
    cols.insert(p.col);
    const simulator::Geodetic g = simulator::GroundPointOfPixelAt(scene, p.row, p.col, p.height);
    ASSERT_EQ(p.lon, g.lonDeg);
    ASSERT_EQ(p.lat, g.latDeg);
  }
  EXPECT_EQ(heights.size(), 3u);
  EXPECT_GE(rows.size(), 11u);
  EXPECT_GE(cols.size(), 11u);
  // A full grid has one point for each combination, at least 3 * 11 * 11 = 363 here. A combination
  // left out makes the list too short.
  EXPECT_EQ(truth.size(), heights.size() * rows.size() * cols.size());
  EXPECT_EQ(*rows.begin(), 1.0);
  EXPECT_EQ(*rows.rbegin(), config.rows);
  EXPECT_EQ(*cols.begin(), 1.0);
  EXPECT_EQ(*cols.rbegin(), config.columns);
  EXPECT_EQ(heights.count(config.groundHeight), 1u);
}

// The model is fitted, written as XML and read back from the text, so that rounding in the written
// coefficients counts towards the residuals too.
TEST_P(TruthTest, FittedRpcGivesTheTruthBackWithinItsStatedAccuracyInItsProfilesNumbering) {
  const TruthCase& c = GetParam();
  const simulator::Scene scene = simulator::MakeScene(c.config);
  const RpcText rpc = ReadRpcText(simulator::WriteRpcDocument(scene, simulator::FitRpc(scene)));
  EXPECT_EQ(rpc.profile, c.config.sensor == simulator::Sensor::Phr ? "PHR_SENSOR" : "PNEO_SENSOR");
  EXPECT_EQ(rpc.subprofile, "RPC");
  // Both figures must have been found first, since the limits below are built from them.
  ASSERT_FALSE(std::isnan(rpc.statedPixels));
  ASSERT_FALSE(std::isnan(rpc.statedMetres));
  EXPECT_LT(rpc.statedPixels, 1e-5);
  EXPECT_LT(rpc.statedMetres, 1e-5);
  const double shift = c.rpcFirstPixel - 1.0;  // RPC number minus document ROW/COL
  double worstPixels = 0.0, worstMetres = 0.0;
  for (const simulator::TruthPoint& p : simulator::TruthGrid(scene)) {
    const auto [line, sample] = GroundToImage(rpc, p.lon, p.lat, p.height);
    // Line and sample errors are taken separately and the larger one counts, not their combined
    // length.
    worstPixels =
        std::fmax(worstPixels, std::fmax(std::fabs(line - (p.row + shift)), std::fabs(sample - (p.col + shift))));
    const auto [lon, lat] = ImageToGround(rpc, p.row + shift, p.col + shift, p.height);
    // Small angles become metres on a sphere of the equatorial radius: 1e-9 degree of latitude is
    // about 0.00011 m. East is shortened by the cosine of the latitude because meridians draw
    // together towards the poles.
    const double north = (lat - p.lat) * M_PI / 180.0 * 6378137.0;
    const double east = (lon - p.lon) * M_PI / 180.0 * 6378137.0 * std::cos(p.lat * M_PI / 180.0);
    worstMetres = std::fmax(worstMetres, std::hypot(north, east));
  }
  // One per cent leaves room for rounding in the stated figure: with 4e-6 pixel stated, up to
  // 4.04e-6 passes.
  EXPECT_LE(worstPixels, rpc.statedPixels * 1.01);
  EXPECT_LE(worstMetres, rpc.statedMetres * 1.01 + 1e-9);
}

// The label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, TruthTest, testing::ValuesIn(TruthCases()),
                         [](const auto& param) { return param.param.label; });

// Guards the committed files against a change in the model: when its ground points move, even
// slightly, the samples have to be written again.
TEST(TruthFiles, CommittedSamplesTruthIsTheModelsAndTheirRpcReproducesIt) {
  const struct {
    const char* sensor;
    SceneConfig config;
    int rpcFirstPixel;
  } samples[] = {{"phr", simulator::SamplePhrConfig(), 1}, {"pneo", simulator::SamplePneoConfig(), 0}};
  for (const auto& s : samples) {
    SCOPED_TRACE(s.sensor);
    const simulator::Scene scene = simulator::MakeScene(s.config);
    const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth(s.sensor));
    ASSERT_EQ(truth.size(), 3u * 11u * 11u);
    for (const TruthRow& p : truth) {
      // The exact comparison also requires the CSV text to carry enough digits to read back as the
      // same double.
      const simulator::Geodetic g = simulator::GroundPointOfPixelAt(scene, p.row, p.col, p.height);
      ASSERT_EQ(p.lon, g.lonDeg) << p.row << "," << p.col << "," << p.height;
      ASSERT_EQ(p.lat, g.latDeg) << p.row << "," << p.col << "," << p.height;
    }
    std::ifstream file(SampleRpc(s.sensor));
    const std::string xml{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const RpcText rpc = ReadRpcText(xml);
    for (const TruthRow& p : truth) {
      const auto [line, sample] = GroundToImage(rpc, p.lon, p.lat, p.height);
      // Only the ground-to-image direction is checked on the committed file, each coordinate
      // against the accuracy that file itself states.
      EXPECT_NEAR(line, p.row + s.rpcFirstPixel - 1.0, rpc.statedPixels * 1.01);
      EXPECT_NEAR(sample, p.col + s.rpcFirstPixel - 1.0, rpc.statedPixels * 1.01);
    }
  }
}

// Element paths in document order, with the attributes' names.
std::vector<std::string> Layout(const pugi::xml_node& node, const std::string& path = "") {
  std::vector<std::string> out;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    // Text, comments and the like are passed over, so documents with different values can still
    // have equal layouts.
    if (child.type() != pugi::node_element) continue;
    std::string here = path + "/" + child.name();
    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
      here += std::string(" @") + a.name();
    out.push_back(here);
    // The recursion gets the path without the attribute names, which therefore show only on their
    // own element: "/A @version" is followed by "/A/B".
    for (std::string& inner : Layout(child, path + "/" + child.name())) out.push_back(std::move(inner));
  }
  return out;
}

// One real document of the pneo sensor serves as the pattern for both samples. Element order,
// nesting and attribute names must agree, while values are not compared.
TEST(RpcDocument, IsLaidOutLikeTheGroundSegmentsRpcDocuments) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  pugi::xml_document real;
  ASSERT_TRUE(real.load_file(RealDocument("pneo", "RPC_PNEO3_202111071029126_PAN_trimmed.XML").c_str()));
  for (const SceneConfig& config : {simulator::SamplePhrConfig(), simulator::SamplePneoConfig()}) {
    const simulator::Scene scene = simulator::MakeScene(config);
    pugi::xml_document simulated;
    ASSERT_TRUE(simulated.load_string(simulator::WriteRpcDocument(scene, simulator::FitRpc(scene)).c_str()));
    EXPECT_EQ(Layout(simulated), Layout(real)) << config.name;
  }
}

// The second argument of WriteDimapDocument decides whether the component appears, so the same
// scene is written once with an RPC file name and once without.
TEST(ProductDocument, ListsItsRpcModelAsAComponentOnlyWhenOneIsWritten) {
  const simulator::Scene scene = simulator::MakeScene(simulator::SamplePneoConfig());
  pugi::xml_document with, without;
  ASSERT_TRUE(with.load_string(simulator::WriteDimapDocument(scene, "RPC_X.XML").c_str()));
  ASSERT_TRUE(without.load_string(simulator::WriteDimapDocument(scene).c_str()));
  const pugi::xml_node content = with.child("Dimap_Document").child("Dataset_Content");
  const pugi::xml_node component = content.child("Dataset_Components").child("Component");
  // An absent element reads as empty text in pugixml, so a missing component fails these
  // comparisons instead of crashing.
  EXPECT_STREQ(component.child_value("COMPONENT_TITLE"), "RPC Model");
  EXPECT_STREQ(component.child("COMPONENT_PATH").attribute("href").value(), "RPC_X.XML");
  // After the cloud cover and before the extent, as delivered.
  EXPECT_STREQ(content.child("Dataset_Components").previous_sibling().name(), "CLOUD_COVERAGE");
  EXPECT_STREQ(content.child("Dataset_Components").next_sibling().name(), "Dataset_Extent");
  // A null node converts to false, which shows that the whole list is left out and not merely left
  // empty.
  EXPECT_FALSE(without.child("Dimap_Document").child("Dataset_Content").child("Dataset_Components"));
}

}  // namespace
}  // namespace simulator_test
