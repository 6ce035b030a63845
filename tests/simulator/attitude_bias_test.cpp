// --attitude-bias: the scene the satellite saw differs from what its document says by a constant
// attitude rotation, as a real scene's location bias does; and --gcps: exact control points of
// what it saw. The document's model then misses the truth by the bias (seen from the satellite, by
// the bias's angle), and its misses at the control points are one image shift to a hundredth of a
// pixel, so that a shift fitted on them removes the bias.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/simulator/simulated_delivery.h"
#include "tests/support/simulated_truth.h"
#include "tests/support/temp_folder.h"
#include "tools/simulator/ground_to_image.h"
#include "tools/simulator/sample_scenes.h"
#include "tools/simulator/truth.h"

namespace simulator_test {
namespace {

namespace fs = std::filesystem;
using simulator::SceneConfig;

struct Bias {
  double roll = 0, pitch = 0, yaw = 0;  // microradians
};

// What the program simulates with the options of SmallPhrOptions.
SceneConfig SmallPhrScene(Bias b) {
  SceneConfig c = simulator::SamplePhrConfig();
  c.rows = 2000;
  c.columns = 2000;
  c.attitudeBias = {b.roll * 1e-6, b.pitch * 1e-6, b.yaw * 1e-6};
  return c;
}

std::vector<std::string> SmallPhrOptions(Bias b, const fs::path& out) {
  char bias[96];
  std::snprintf(bias, sizeof bias, "--attitude-bias=%g,%g,%g", b.roll, b.pitch, b.yaw);
  return {"--sensor", "phr", "--rows", "2000", "--columns", "2000", bias, "--out", out.string()};
}

std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

const std::string kName = simulator::SamplePhrConfig().name;

// Angle in radians between two directions.
double Angle(simulator::Vec3 a, simulator::Vec3 b) {
  return std::atan2(simulator::Norm(simulator::Cross(a, b)), simulator::Dot(a, b));
}

TEST(AttitudeBias, ChangesWhatTheSatelliteSawNotItsDocument) {
  const TempFolder folder;
  const Bias bias{10, -8, 30};
  ASSERT_EQ(Simulate(With(SmallPhrOptions({}, folder.Path() / "none"), {"--truth", "--tiles", "2x2"})).exitStatus, 0);
  ASSERT_EQ(Simulate(With(SmallPhrOptions(bias, folder.Path() / "bias"), {"--truth", "--tiles", "2x2"})).exitStatus, 0);
  const auto same = [&](const std::string& file) {
    return ReadBytes(folder.Path() / "none" / file) == ReadBytes(folder.Path() / "bias" / file);
  };
  // The document, its RPC model and the image (marks at the same pixels) say nothing of the bias.
  EXPECT_TRUE(same("DIM_" + kName + ".XML"));
  EXPECT_TRUE(same("RPC_" + kName + ".XML"));
  EXPECT_TRUE(same("IMG_" + kName + "_R2C1.TIF"));
  // The truth is the biased scene's, and the marks show other ground points at the same pixels.
  EXPECT_FALSE(same(kName + "_TRUTH.csv"));
  EXPECT_TRUE(ReadBytes(folder.Path() / "bias" / (kName + "_TRUTH.csv")) ==
              simulator::WriteTruthCsv(simulator::TruthGrid(simulator::MakeScene(SmallPhrScene(bias)))));
  const std::vector<MarkRow> plain = ReadMarksCsv(folder.Path() / "none" / (kName + "_MARKS.csv"));
  const std::vector<MarkRow> biased = ReadMarksCsv(folder.Path() / "bias" / (kName + "_MARKS.csv"));
  ASSERT_EQ(plain.size(), biased.size());
  for (size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ(plain[k].row, biased[k].row);
    EXPECT_EQ(plain[k].col, biased[k].col);
    EXPECT_GT(Metres(plain[k].lon, plain[k].lat, plain[k].height, biased[k].lon, biased[k].lat, biased[k].height), 5.0);
  }
}

struct BiasCase {
  std::string label;
  Bias bias;
  double metresPerMicroradian;  // the ground miss over the bias's size, NaN when yaw dominates
};

void PrintTo(const BiasCase& c, std::ostream* os) { *os << c.label; }

class DocumentMissesTheTruth : public testing::TestWithParam<BiasCase> {};

// The host program locates each mark's pixel from the document; seen from the satellite, that
// point and the mark's true ground point lie the bias's angle apart: the angle between the pixel's
// line of sight in the satellite frame and the same turned by the bias (roll about the flight
// direction X, pitch about Y, yaw about the boresight Z), some 0.7 m per microradian from 700 km.
// A yaw turns the lines of sight about the boresight, so it moves them by the yaw times their
// look angle only.
TEST_P(DocumentMissesTheTruth, ByTheBiasAngleSeenFromTheSatellite) {
  const BiasCase& c = GetParam();
  const TempFolder folder;
  const fs::path out = folder.Path() / "delivery";
  ASSERT_EQ(Simulate(With(SmallPhrOptions(c.bias, out), {"--tiles", "2x2"})).exitStatus, 0);
  const std::vector<MarkRow> marks = ReadMarksCsv(out / (kName + "_MARKS.csv"));
  std::vector<std::vector<double>> pixels, ground;
  for (const MarkRow& m : marks) {
    pixels.push_back({m.row, m.col, m.height});
    ground.push_back({m.lon, m.lat, m.height});
  }
  const std::string document = (out / ("DIM_" + kName + ".XML")).string();
  const ProcessRun located =
      Host({"locate", document, "--points", WritePoints(folder.Path(), "p.csv", pixels).string()});
  const ProcessRun projected =
      Host({"project", document, "--points", WritePoints(folder.Path(), "g.csv", ground).string()});
  ASSERT_EQ(located.exitStatus, 0) << located.err;
  ASSERT_EQ(projected.exitStatus, 0) << projected.err;
  const std::vector<std::vector<double>> l = CsvNumbers(located.out), p = CsvNumbers(projected.out);
  ASSERT_EQ(l.size(), marks.size());
  ASSERT_EQ(p.size(), marks.size());

  const simulator::Scene seen = simulator::MakeScene(SmallPhrScene(c.bias));
  // The bias in the satellite frame, and a column's line of sight there: (tan psi_y, -tan psi_x, 1).
  const simulator::Matrix3 rotation =
      simulator::Multiply(simulator::AxisRotation(0, c.bias.roll * 1e-6),
                          simulator::Multiply(simulator::AxisRotation(1, c.bias.pitch * 1e-6),
                                              simulator::AxisRotation(2, c.bias.yaw * 1e-6)));
  const simulator::LookAngles look = simulator::ProductLookAngles(seen.config);
  const auto lineOfSight = [&](double col) {
    return simulator::Vec3{look.y0 + look.y1 * (col - 1.0), -(look.x0 + look.x1 * (col - 1.0)), 1.0};
  };
  const double size = std::hypot(c.bias.roll, c.bias.pitch, c.bias.yaw) * 1e-6;
  double worstAngle = 0.0, fewest = INFINITY, most = 0.0;
  for (size_t k = 0; k < marks.size(); ++k) {
    const MarkRow& m = marks[k];
    const double t = simulator::LineTime(seen, m.row);
    const simulator::Vec3 satellite = simulator::StateAtTime(seen, t).position;
    const simulator::Vec3 truth = simulator::EarthFixedFromGeodetic({m.lon, m.lat, m.height});
    const simulator::Vec3 model = simulator::EarthFixedFromGeodetic({l[k][3], l[k][4], l[k][2]});
    const double expected = Angle(lineOfSight(m.col), simulator::Apply(rotation, lineOfSight(m.col)));
    worstAngle = std::max(worstAngle, std::fabs(Angle(truth - satellite, model - satellite) - expected));
    const double metres = simulator::Norm(truth - model);
    fewest = std::min(fewest, metres);
    most = std::max(most, metres);
    // Ground to image through the document gives the same miss back in pixels.
    EXPECT_NEAR(std::hypot(p[k][3] - m.row, p[k][4] - m.col), metres / 0.5, 0.1 * metres / 0.5) << m.id;
  }
  // A millimetre of the host's truth agreement at 700 km is 1.4e-9 rad.
  EXPECT_LT(worstAngle, 3e-9) << "of a bias of " << size << " rad";
  if (!std::isnan(c.metresPerMicroradian)) {
    EXPECT_NEAR(fewest / (size * 1e6), c.metresPerMicroradian, 0.1);
    EXPECT_NEAR(most / (size * 1e6), c.metresPerMicroradian, 0.1);
  }
  std::printf("%s: the document misses the marks by %.3f to %.3f m\n", c.label.c_str(), fewest, most);
}

INSTANTIATE_TEST_SUITE_P(Biases, DocumentMissesTheTruth,
                         testing::Values(BiasCase{"roll", {10, 0, 0}, 0.71}, BiasCase{"pitch", {0, -10, 0}, 0.70},
                                         BiasCase{"roll_and_pitch", {-6, 8, 0}, 0.70},
                                         BiasCase{"yaw", {0, 0, 1000}, NAN}),
                         [](const testing::TestParamInfo<BiasCase>& param) { return param.param.label; });

// The document's projections of the marks' ground points, {row, col} each, for a bias.
std::vector<std::vector<double>> ProjectedMarks(const fs::path& folder, Bias bias, std::vector<MarkRow>& marks) {
  const fs::path out = folder / "delivery";
  EXPECT_EQ(Simulate(With(SmallPhrOptions(bias, out), {"--tiles", "1x2"})).exitStatus, 0);
  marks = ReadMarksCsv(out / (kName + "_MARKS.csv"));
  std::vector<std::vector<double>> ground;
  ground.reserve(marks.size());
  for (const MarkRow& m : marks) ground.push_back({m.lon, m.lat, m.height});
  const ProcessRun projected = Host({"project", (out / ("DIM_" + kName + ".XML")).string(), "--points",
                                     WritePoints(folder, "g.csv", ground).string()});
  EXPECT_EQ(projected.exitStatus, 0) << projected.err;
  std::vector<std::vector<double>> pixels;
  for (const std::vector<double>& p : CsvNumbers(projected.out)) pixels.push_back({p[3], p[4]});
  EXPECT_EQ(pixels.size(), marks.size());
  return pixels;
}

// To first order the bias turns a pixel's line of sight (tan psi_y, -tan psi_x, 1) by
// (roll, pitch, yaw) x it: forward by pitch + yaw tan psi_x, to the left by roll - yaw tan psi_y.
// The document, which knows no bias, then sees each mark's ground point that angle over the look
// angle's step per column further along the columns (columns grow to the left), and that angle times
// the distance to the satellite over the ground's step per row further along the rows (the
// satellite reaches a point seen forward later).
TEST(AttitudeBias, ShiftsTheImageAsTheSatelliteFrameTurns) {
  const simulator::Scene scene = simulator::MakeScene(SmallPhrScene({}));
  const simulator::LookAngles look = simulator::ProductLookAngles(scene.config);
  for (const Bias bias : {Bias{12, 0, 0}, Bias{0, 12, 0}, Bias{0, 0, 2000}, Bias{-7, 9, 1500}}) {
    const TempFolder folder;
    std::vector<MarkRow> marks;
    const std::vector<std::vector<double>> p = ProjectedMarks(folder.Path(), bias, marks);
    for (size_t k = 0; k < p.size(); ++k) {
      const MarkRow& m = marks[k];
      const double tx = look.x0 + look.x1 * (m.col - 1.0), ty = look.y0 + look.y1 * (m.col - 1.0);
      const double forward = (bias.pitch + bias.yaw * tx) * 1e-6, left = (bias.roll - bias.yaw * ty) * 1e-6;
      const simulator::Vec3 satellite = simulator::StateAtTime(scene, simulator::LineTime(scene, m.row)).position;
      const simulator::Vec3 here =
          simulator::EarthFixedFromGeodetic(simulator::GroundPointOfPixelAt(scene, m.row, m.col, m.height));
      const simulator::Vec3 next =
          simulator::EarthFixedFromGeodetic(simulator::GroundPointOfPixelAt(scene, m.row + 1.0, m.col, m.height));
      const double rows = forward * simulator::Norm(here - satellite) / simulator::Norm(next - here);
      const double columns = left / look.x1;
      const double tolerance = 0.01 * std::hypot(rows, columns);
      EXPECT_NEAR(p[k][0] - m.row, rows, tolerance)
          << "mark " << m.id << ", bias " << bias.roll << "," << bias.pitch << "," << bias.yaw;
      EXPECT_NEAR(p[k][1] - m.col, columns, tolerance)
          << "mark " << m.id << ", bias " << bias.roll << "," << bias.pitch << "," << bias.yaw;
    }
  }
}

struct ControlPointLine {
  std::string id;
  double row = 0, col = 0, x = 0, y = 0, z = 0;
};

// The points of a control point file: one a line, six fields separated by blanks.
std::vector<ControlPointLine> ReadControlPoints(const fs::path& path) {
  std::vector<ControlPointLine> points;
  std::istringstream lines(ReadBytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    EXPECT_EQ(f.size(), 6u) << line;
    if (f.size() != 6) continue;
    double v[5] = {};
    for (int k = 0; k < 5; ++k) {
      const std::string& text = f[static_cast<size_t>(k) + 1];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v[k]);
      EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << line;
    }
    points.push_back({f[0], v[0], v[1], v[2], v[3], v[4]});
  }
  return points;
}

// The control points are the truth's, spread over the image at several heights; through the
// document, their misses are one shift (the bias) and what a shift leaves is below 0.01 pixel.
TEST(ControlPoints, AreTheTruthsAndTheDocumentMissesThemByOneShift) {
  const Bias bias{8, 6, 4};  // some 7 m on the ground, as real scenes miss
  const TempFolder folder;
  const fs::path out = folder.Path() / "scene";
  ASSERT_EQ(Simulate(With(SmallPhrOptions(bias, out), {"--gcps"})).exitStatus, 0);
  const std::vector<ControlPointLine> points = ReadControlPoints(out / (kName + "_GCP.txt"));
  ASSERT_GE(points.size(), 12u);
  const simulator::Scene seen = simulator::MakeScene(SmallPhrScene(bias));
  std::set<std::string> ids;
  std::set<long> heights;
  double firstRow = INFINITY, lastRow = 0, firstCol = INFINITY, lastCol = 0;
  std::vector<std::vector<double>> ground;
  for (const ControlPointLine& p : points) {
    EXPECT_EQ(p.id.size(), 4u);
    EXPECT_EQ(p.id.find_first_not_of("0123456789"), std::string::npos) << p.id;
    ids.insert(p.id);
    const simulator::Geodetic g = simulator::GeodeticFromEarthFixed({p.x, p.y, p.z});
    heights.insert(std::lround(g.height));
    const simulator::ImagePoint seenAt = simulator::PixelOfGroundPoint(seen, g);
    EXPECT_NEAR(seenAt.row, p.row, 1e-4) << p.id;
    EXPECT_NEAR(seenAt.col, p.col, 1e-4) << p.id;
    firstRow = std::min(firstRow, p.row);
    lastRow = std::max(lastRow, p.row);
    firstCol = std::min(firstCol, p.col);
    lastCol = std::max(lastCol, p.col);
    ground.push_back({g.lonDeg, g.latDeg, g.height});
  }
  EXPECT_EQ(ids.size(), points.size());
  EXPECT_GE(heights.size(), 3u);
  EXPECT_LT(firstRow, 500);
  EXPECT_GT(lastRow, 1500);
  EXPECT_LT(firstCol, 500);
  EXPECT_GT(lastCol, 1500);

  const ProcessRun projected = Host(
      {"project", (out / (kName + ".xml")).string(), "--points", WritePoints(folder.Path(), "g.csv", ground).string()});
  ASSERT_EQ(projected.exitStatus, 0) << projected.err;
  const std::vector<std::vector<double>> model = CsvNumbers(projected.out);
  ASSERT_EQ(model.size(), points.size());
  double shiftRow = 0, shiftCol = 0;
  for (size_t k = 0; k < points.size(); ++k) {
    shiftRow += (model[k][3] - points[k].row) / static_cast<double>(points.size());
    shiftCol += (model[k][4] - points[k].col) / static_cast<double>(points.size());
  }
  double worst = 0;
  for (size_t k = 0; k < points.size(); ++k)
    worst = std::max(worst, std::hypot(model[k][3] - points[k].row - shiftRow, model[k][4] - points[k].col - shiftCol));
  EXPECT_GT(std::hypot(shiftRow, shiftCol), 10.0);
  EXPECT_LT(worst, 0.01);
  std::printf(
      "%zu control points: the document misses them by a shift of %.3f rows, %.3f columns; a shift leaves "
      "%.4f pixel at worst\n",
      points.size(), shiftRow, shiftCol, worst);
}

}  // namespace
}  // namespace simulator_test
