// pleiades-host refine, and --refinement of locate, project and check --geometry, run as a user runs
// them: on the measured ground control points of the two real 2013 scenes beside the project, and on
// exact control points made from the samples' truth with a known correction applied to their pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/geometry/image_correction.h"
#include "tests/host/host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/simulated_truth.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;
using testing::HasSubstr;

// refine --json with arguments; its object, or null when it wrote none.
Json RefineJson(const std::vector<std::string>& arguments, HostRun* run = nullptr) {
  std::vector<std::string> all = {"refine"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  all.emplace_back("--json");
  const HostRun got = RunHost(all);
  if (run != nullptr) *run = got;
  if (got.exitStatus != 0) return nullptr;
  return Json::parse(got.out);
}

geometry::ImageCorrection CorrectionOf(const Json& json) {
  return {json["a0"].get<double>(), json["a1"].get<double>(), json["a2"].get<double>(),
          json["b0"].get<double>(), json["b1"].get<double>(), json["b2"].get<double>()};
}

// --- The real scenes

struct RealScene {
  const char* prefix;
  const char* document;
  double bias, rmsWith, rmsWithout;  // measured outside the project: metres, pixels, pixels
};
const RealScene kRealScenes[] = {
    {"285", "285_DIM_PHR1A_P_201303310839568_SEN_620285101-001.XML", 4.8, 3.5, 2.1},
    {"287", "287_DIM_PHR1A_P_201303310840156_SEN_620287101-001.XML", 5.5, 3.1, 1.9},
};
// The points that miss the same way in both scenes.
const std::set<std::string> kMissing = {"0041", "0174", "0179", "0180", "0205"};

#define SKIP_WITHOUT_REAL_CONTROL_POINTS()                                                     \
  SKIP_WITHOUT_REAL_DOCUMENTS();                                                               \
  if (RealGcpFile("285").empty() || RealGcpFile("287").empty())                                \
  GTEST_SKIP() << "the measured ground control points are not in " << RealGcpFolder().string() \
               << " (285_*.txt and 287_*.txt, as ../shared/gcp holds them beside the real documents)"

// Each scene's bias is found, its five largest residuals after a shift fit are the five points that
// miss, the rule flags them and only them, and the figures with and without them are the measured ones.
TEST(RefineRealScenes, BiasAndTheFivePointsThatMiss) {
  SKIP_WITHOUT_REAL_CONTROL_POINTS();
  for (const RealScene& scene : kRealScenes) {
    SCOPED_TRACE(scene.prefix);
    HostRun run;
    const Json json = RefineJson({RealDocument("phr", scene.document).string(), "--gcps",
                                  RealGcpFile(scene.prefix).string(), "--gcp-crs", "EPSG:4978"},
                                 &run);
    ASSERT_FALSE(json.is_null()) << run.err;
    EXPECT_EQ(run.err, "");
    const Json& figures = json["figures"];
    EXPECT_EQ(figures["fittedBefore"]["points"], 60);
    EXPECT_NEAR(figures["fittedBefore"]["biasMetres"].get<double>(), scene.bias, 0.1);
    std::vector<std::pair<double, std::string>> residuals;
    for (const Json& point : json["points"]) {
      residuals.emplace_back(point["afterFitOfAll"]["pixels"].get<double>(), point["id"].get<std::string>());
    }
    std::sort(residuals.rbegin(), residuals.rend());
    std::set<std::string> largest;
    for (int i = 0; i < 5; ++i) largest.insert(residuals[i].second);
    EXPECT_EQ(largest, kMissing);
    const std::vector<std::string> flagged = json["outlierRule"]["outliers"].get<std::vector<std::string>>();
    EXPECT_EQ(std::set<std::string>(flagged.begin(), flagged.end()), kMissing);
    EXPECT_EQ(flagged.size(), 5u);
    EXPECT_NEAR(figures["fittedAfterFitOfAll"]["rmsPixels"].get<double>(), scene.rmsWith, 0.1);
    EXPECT_NEAR(figures["keptAfter"]["rmsPixels"].get<double>(), scene.rmsWithout, 0.1);
    EXPECT_EQ(json["fit"]["points"], 55);
    EXPECT_EQ(json["fit"]["degreesOfFreedom"], 108);
    EXPECT_TRUE(json["outliersLeftOut"].get<bool>());
    // The correction kept is the shift without them, which the bias in pixels matches.
    EXPECT_EQ(json["correction"], json["fitWithoutOutliers"]["correction"]);
    EXPECT_NE(json["correction"], json["fitOfAll"]["correction"]);

    // The table says the same to a person.
    const HostRun text = RunHost({"refine", RealDocument("phr", scene.document).string(), "--gcps",
                                  RealGcpFile(scene.prefix).string(), "--gcp-crs", "EPSG:4978"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_THAT(text.out, HasSubstr("shift fitted on 55 of 60 control points (5 outliers left out), 0 check points"));
    EXPECT_THAT(text.out, HasSubstr("pixel: 0041, 0174, 0179, 0180, 0205\n"));
  }
}

// Check points (every 4th point held out) are never fitted: the fit is that of the list without them;
// and they confirm it: the correction removes their bias, and leaves them as scattered as the
// fitted points.
TEST(RefineRealScenes, CheckPointsConfirmTheFit) {
  SKIP_WITHOUT_REAL_CONTROL_POINTS();
  const TempFolder folder;
  for (const RealScene& scene : kRealScenes) {
    SCOPED_TRACE(scene.prefix);
    const std::string document = RealDocument("phr", scene.document).string();
    HostRun run;
    const Json held = RefineJson(
        {document, "--gcps", RealGcpFile(scene.prefix).string(), "--gcp-crs", "EPSG:4978", "--holdout", "4"}, &run);
    ASSERT_FALSE(held.is_null()) << run.err;
    const Json& figures = held["figures"];
    EXPECT_EQ(figures["checkBefore"]["points"], 15);
    EXPECT_EQ(figures["fittedBefore"]["points"], 45);
    for (const Json& point : held["points"]) {
      if (point["role"] == "check") {
        EXPECT_FALSE(point["used"].get<bool>()) << point["id"];
      }
    }
    const double checkBefore = figures["checkBefore"]["rmsPixels"].get<double>();
    const double checkAfter = figures["checkAfter"]["rmsPixels"].get<double>();
    const double fitted = figures["fittedAfterFitOfAll"]["rmsPixels"].get<double>();
    EXPECT_LT(checkAfter, 0.4 * checkBefore);
    EXPECT_NEAR(checkAfter, fitted, 0.5);
    EXPECT_LT(
        std::hypot(figures["checkAfter"]["meanRow"].get<double>(), figures["checkAfter"]["meanCol"].get<double>()),
        1.0);

    // The same fit from the list without the held-out lines (the blank lines of the file count as lines,
    // the points are every 4th one that is not blank).
    std::ifstream list(RealGcpFile(scene.prefix));
    std::string kept, line;
    int point = 0;
    while (std::getline(list, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      if (++point % 4 != 0) kept += line + "\n";
    }
    const Json without =
        RefineJson({document, "--gcps", folder.Write(std::string(scene.prefix) + ".txt", kept).string(), "--gcp-crs",
                    "EPSG:4978"});
    ASSERT_FALSE(without.is_null());
    for (const char* c : {"a0", "b0"}) {
      EXPECT_NEAR(held["correction"][c].get<double>(), without["correction"][c].get<double>(), 1e-9) << c;
    }
  }
}

// --- Exact points from the samples' truth

struct Sample {
  const char* sensor;
  const char* productId;
  int rows, columns;
};
const Sample kSamples[] = {{"phr", "DS_PHR1A_P_202406151024501_SEN_SIM", 12000, 10000},
                           {"pneo", "DS_PNEO3_P_202309201048002_SEN_SIM", 14000, 12000}};

const geometry::ImageCorrection kShift{.a0 = 3.2, .b0 = -4.7};
const geometry::ImageCorrection kAffine{.a0 = 3.2, .a1 = 2e-5, .a2 = -1e-5, .b0 = -4.7, .b1 = 1.5e-5, .b2 = 3e-5};

// A truth point and where a corrected image shows it (the document's ROW/COL).
struct Measured {
  TruthRow truth;
  double row, col;
};

// Every 5th point of the sample's truth whose corrected pixel lies well inside the image.
std::vector<Measured> MeasuredPoints(const Sample& sample, const geometry::ImageCorrection& correction) {
  std::vector<Measured> points;
  const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth(sample.sensor));
  for (std::size_t i = 0; i < truth.size(); i += 5) {
    const TruthRow& t = truth[i];
    const geometry::ImagePoint seen = correction.Apply({t.row - 1, t.col - 1});  // ROW/COL count from 1
    if (seen.row < 1 || seen.row > sample.rows - 2 || seen.col < 1 || seen.col > sample.columns - 2) continue;
    points.push_back({t, seen.row + 1, seen.col + 1});
  }
  return points;
}

// The points as a list of ground control points, lon lat height (EPSG:4979), blanks and commas mixed.
std::string GcpList(const std::vector<Measured>& points, double origin = 1.0) {
  std::string list;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Measured& p = points[i];
    list += "P" + std::to_string(i) + (i % 2 == 0 ? "\t" : " , ") + FullPrecision(p.row - 1 + origin) + " " +
            FullPrecision(p.col - 1 + origin) + "," + FullPrecision(p.truth.lon) + " " + FullPrecision(p.truth.lat) +
            "\t" + FullPrecision(p.truth.height) + "\r\n";
  }
  return list;
}

// The fit recovers a known shift or affine correction from exact points and leaves under 0.01 pixel;
// locate and project with its refinement file give the truth of the corrected image; the numbering of
// the points' pixels is the one --pixels names.
TEST(RefineSamples, ExactPointsGiveTheCorrectionBack) {
  const TempFolder folder;
  for (const Sample& sample : kSamples) {
    for (const auto& [name, correction, model] :
         {std::tuple{"shift", kShift, "shift"}, std::tuple{"affine", kAffine, "affine"}}) {
      SCOPED_TRACE(std::string(sample.sensor) + " " + name);
      const std::vector<Measured> points = MeasuredPoints(sample, correction);
      ASSERT_GT(points.size(), 50u);
      const std::string scene = SampleImage(sample.sensor).string();
      const auto list =
          folder.Write(std::string(sample.sensor) + name + ".txt", "id row col x y z\n" + GcpList(points));
      const auto file = folder.Path() / (std::string(sample.sensor) + name + ".json");
      HostRun run;
      const Json json = RefineJson({scene, "--gcps", list.string(), "--model", model, "--output", file.string()}, &run);
      ASSERT_FALSE(json.is_null()) << run.err;
      EXPECT_EQ(run.err,
                "pleiades-host: " + list.string() + ": its first line is a header, not a point: id row col x y z\n");
      EXPECT_EQ(Json::parse(ReadBytes(file)), json);  // the file holds what --json shows
      EXPECT_EQ(json["scene"]["productId"], sample.productId);
      EXPECT_EQ(json["model"], model);
      const geometry::ImageCorrection got = CorrectionOf(json["correction"]);
      EXPECT_NEAR(got.a0, correction.a0, 1e-3);
      EXPECT_NEAR(got.b0, correction.b0, 1e-3);
      for (const auto& [fitted, known] : {std::pair{got.a1, correction.a1}, std::pair{got.a2, correction.a2},
                                          std::pair{got.b1, correction.b1}, std::pair{got.b2, correction.b2}}) {
        EXPECT_NEAR(fitted, known, 1e-7);
      }
      EXPECT_GT(json["figures"]["fittedBefore"]["worstPixels"].get<double>(), 3.0);
      EXPECT_LT(json["figures"]["keptAfter"]["worstPixels"].get<double>(), 0.01);
      EXPECT_LT(json["figures"]["keptAfter"]["worstMetres"].get<double>(), 0.01);
      EXPECT_TRUE(json["outlierRule"]["outliers"].empty());

      // locate at the corrected image's pixels gives the truth, project the truth gives those pixels.
      std::string pixels, ground;
      for (const Measured& p : points) {
        pixels += FullPrecision(p.row) + "," + FullPrecision(p.col) + "," + FullPrecision(p.truth.height) + "\n";
        ground +=
            FullPrecision(p.truth.lon) + "," + FullPrecision(p.truth.lat) + "," + FullPrecision(p.truth.height) + "\n";
      }
      const auto pixelList = folder.Write("pixels.csv", pixels);
      const auto groundList = folder.Write("ground.csv", ground);
      const HostRun located = RunHost({"locate", scene, "--points", pixelList.string(), "--refinement", file.string()});
      const HostRun projected =
          RunHost({"project", scene, "--points", groundList.string(), "--refinement", file.string()});
      const HostRun unrefined = RunHost({"project", scene, "--points", groundList.string()});
      ASSERT_EQ(located.exitStatus, 0) << located.err;
      ASSERT_EQ(projected.exitStatus, 0) << projected.err;
      const std::vector<std::string> locatedLines = OutputLines(located.out),
                                     projectedLines = OutputLines(projected.out),
                                     unrefinedLines = OutputLines(unrefined.out);
      ASSERT_EQ(locatedLines.size(), points.size());
      ASSERT_EQ(projectedLines.size(), points.size());
      double worstDegrees = 0, worstPixels = 0, leastUnrefined = INFINITY;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const std::vector<double> l = FieldNumbers(locatedLines[i]), p = FieldNumbers(projectedLines[i]),
                                  u = FieldNumbers(unrefinedLines[i]);
        worstDegrees =
            std::max({worstDegrees, std::fabs(l[3] - points[i].truth.lon), std::fabs(l[4] - points[i].truth.lat)});
        worstPixels = std::max(worstPixels, std::hypot(p[3] - points[i].row, p[4] - points[i].col));
        leastUnrefined = std::min(leastUnrefined, std::hypot(u[3] - points[i].row, u[4] - points[i].col));
      }
      EXPECT_LT(worstDegrees, 1e-7);  // about a centimetre
      EXPECT_LT(worstPixels, 0.01);
      EXPECT_GT(leastUnrefined, 3.0);  // without the refinement, the bias

      // The same points numbered from 0 at the first pixel's centre, with --pixels zero-based.
      const auto zeroBased = folder.Write("zero.txt", GcpList(points, 0.0));
      const Json same = RefineJson({scene, "--gcps", zeroBased.string(), "--model", model, "--pixels", "zero-based"});
      ASSERT_FALSE(same.is_null());
      EXPECT_NEAR(CorrectionOf(same["correction"]).a0, got.a0, 1e-9);
      EXPECT_NEAR(CorrectionOf(same["correction"]).b2, got.b2, 1e-12);
      EXPECT_EQ(same["scene"], json["scene"]);
    }
  }
}

// The control points of tile R1C2 (32,000 columns into the 2013 scene), in GDAL's line and pixel of
// the tile named (--pixels gdal), give the correction their document numbering gives on the document.
TEST(RefineRealScenes, ControlPointsInATilesOwnNumbering) {
  SKIP_WITHOUT_REAL_CONTROL_POINTS();
  const TempFolder folder;
  const std::string name = "PHR1A_P_201303310839568_SEN_620285101-001";
  const std::filesystem::path document =
      folder.Copy(RealDocument("phr", kRealScenes[0].document), "DIM_" + name + ".XML");
  const std::filesystem::path tile = folder.Write("IMG_" + name + "_R1C2.TIF", "");
  std::ifstream list(RealGcpFile("285"));
  std::string line, inScene, inTile;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string id;
    double row = 0, col = 0, x = 0, y = 0, z = 0;
    if (!(fields >> id >> row >> col >> x >> y >> z) || col <= 32000.5) continue;
    char text[256];
    std::snprintf(text, sizeof text, " %.6f %.6f %.4f %.4f %.4f\n", row, col, x, y, z);
    inScene += id + text;
    std::snprintf(text, sizeof text, " %.6f %.6f %.4f %.4f %.4f\n", row - 0.5, col - 32000.0 - 0.5, x, y, z);
    inTile += id + text;
  }
  ASSERT_GE(std::count(inTile.begin(), inTile.end(), '\n'), 5);
  const Json onDocument = RefineJson({document.string(), "--gcps", folder.Write("scene.txt", inScene).string(),
                                      "--gcp-crs", "EPSG:4978", "--keep-outliers"});
  HostRun run;
  const Json onTile = RefineJson({tile.string(), "--gcps", folder.Write("tile.txt", inTile).string(), "--gcp-crs",
                                  "EPSG:4978", "--pixels", "gdal", "--keep-outliers"},
                                 &run);
  ASSERT_FALSE(onDocument.is_null());
  ASSERT_FALSE(onTile.is_null()) << run.err;
  EXPECT_EQ(run.err, "");  // the tile's own numbering: no note
  EXPECT_NEAR(CorrectionOf(onTile["correction"]).a0, CorrectionOf(onDocument["correction"]).a0, 1e-6);
  EXPECT_NEAR(CorrectionOf(onTile["correction"]).b0, CorrectionOf(onDocument["correction"]).b0, 1e-6);
  EXPECT_EQ(onTile["numbering"], "zero-based");  // the file's correction is in the record's pixels whatever the list's
}

// A refinement file made for one scene is refused for another, and for a document of the same scene
// whose bytes differ; check --geometry fails the scene it was not made for.
TEST(RefineSamples, MadeForAnotherSceneRefused) {
  const TempFolder folder;
  const std::vector<Measured> points = MeasuredPoints(kSamples[0], kShift);
  const auto list = folder.Write("gcps.txt", GcpList(points));
  const auto file = folder.Path() / "phr.json";
  const HostRun made =
      RunHost({"refine", SampleImage("phr").string(), "--gcps", list.string(), "--output", file.string()});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  EXPECT_THAT(made.out, HasSubstr("  written to " + file.string() + "\n"));
  // The model's pixel of a refined one may lie beyond the image's edges (the last column is 4.7 columns
  // beyond the model's), not beyond the record's samples (two rows before the first row).
  const HostRun edge = RunHost({"locate", SampleImage("phr").string(), "100", "10000", "--refinement", file.string()});
  EXPECT_EQ(edge.exitStatus, 0) << edge.err;
  const HostRun first = RunHost({"locate", SampleImage("phr").string(), "1", "100", "--refinement", file.string()});
  EXPECT_EQ(first.exitStatus, 1);
  EXPECT_EQ(first.err, "pleiades-host: the row lies outside the record's samples\n");
  const HostRun outside =
      RunHost({"locate", SampleImage("phr").string(), "100", "10001", "--refinement", file.string()});
  EXPECT_EQ(outside.exitStatus, 1);
  EXPECT_EQ(outside.err, "pleiades-host: the image point lies outside the image (12000 rows, 10000 columns)\n");

  const std::string other = "the refinement " + file.string() +
                            " was made for another scene: DS_PHR1A_P_202406151024501_SEN_SIM, not "
                            "DS_PNEO3_P_202309201048002_SEN_SIM";
  for (const char* command : {"locate", "project"}) {
    const HostRun refused = RunHost({command, SampleImage("pneo").string(), "1", "1", "--refinement", file.string()});
    EXPECT_EQ(refused.exitStatus, 1) << command;
    EXPECT_EQ(refused.err, "pleiades-host: " + other + "\n") << command;
    EXPECT_EQ(refused.out, "");
  }
  const HostRun check = RunHost({"check", "--geometry", "--refinement", file.string(), SampleImage("pneo").string()});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_THAT(check.out, HasSubstr(": fails: " + other + "\n"));

  // A copy of the phr sample's document with one more comment: the same product, another document.
  const auto copied = folder.Copy(SampleDocument("phr"), "copy/scene.xml");
  folder.Write("copy/scene.tif", "");
  std::ofstream(copied, std::ios::app) << "<!-- changed -->\n";
  const HostRun changed =
      RunHost({"locate", (folder.Path() / "copy/scene.tif").string(), "1", "1", "--refinement", file.string()});
  EXPECT_EQ(changed.exitStatus, 1);
  EXPECT_THAT(changed.err,
              HasSubstr("was made for another document of DS_PHR1A_P_202406151024501_SEN_SIM: its SHA-256 " +
                        Json::parse(ReadBytes(file))["scene"]["documentSha256"].get<std::string>()));
  EXPECT_THAT(changed.err, HasSubstr(" of " + copied.string() + "\n"));
}

// check --geometry --refinement holds the scene's RPC model to the refined model: the samples' RPC
// models are fitted to the truth, so a refinement of exact points holds and one of a shifted image
// fails by the shift; the vertices are the document's own, re-located without the refinement.
TEST(RefineSamples, CheckGeometryWithRefinement) {
  const TempFolder folder;
  const std::string scene = SampleImage("phr").string();
  const auto exact = folder.Path() / "exact.json";
  const auto shifted = folder.Path() / "shifted.json";
  ASSERT_EQ(
      RunHost({"refine", scene, "--gcps", folder.Write("exact.txt", GcpList(MeasuredPoints(kSamples[0], {}))).string(),
               "--output", exact.string()})
          .exitStatus,
      0);
  ASSERT_EQ(RunHost({"refine", scene, "--gcps",
                     folder.Write("shifted.txt", GcpList(MeasuredPoints(kSamples[0], kShift))).string(), "--output",
                     shifted.string()})
                .exitStatus,
            0);
  const HostRun holds = RunHost({"check", "--geometry", "--refinement", exact.string(), scene});
  EXPECT_EQ(holds.exitStatus, 0) << holds.out;
  EXPECT_THAT(holds.out, HasSubstr(": holds\n"));
  EXPECT_THAT(holds.out, HasSubstr(" against the model refined by " + exact.string() + ": 363 points"));
  const HostRun fails = RunHost({"check", "--geometry", "--refinement", shifted.string(), scene});
  EXPECT_EQ(fails.exitStatus, 1);
  EXPECT_THAT(fails.out, HasSubstr("differ by up to 5.6859 pixel (mean line -3.2000, sample 4.7000)"));
  EXPECT_THAT(fails.out, HasSubstr("vertices: 4 re-located, worst 0.000 m"));

  const std::vector<Json> lines =
      JsonLines(RunHost({"check", "--json", "--geometry", "--refinement", shifted.string(), scene}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["geometry"]["refinement"], shifted.string());
  EXPECT_NEAR(lines[0]["geometry"]["rpc"]["meanLine"].get<double>(), -3.2, 1e-3);
  EXPECT_NEAR(lines[0]["geometry"]["rpc"]["meanSample"].get<double>(), 4.7, 1e-3);
  // --refinement is the geometry check's.
  EXPECT_EQ(RunHost({"check", "--refinement", shifted.string(), scene}).exitStatus, 2);
}

// --- A simulated scene whose satellite's attitude was off what its document says

// A scene of 2000 x 2000 pixels simulated with an attitude bias (roll, pitch, yaw in microradians:
// 8, 6, 4 misses by some 7 m, as real scenes do; 10, 10, 10 by 10 m), and its 25 exact control
// points in the layout they are delivered in (geocentric). Fitted on all of them, and again with
// every 5th held out as a check point, the correction removes the bias to 0.01 pixel, on the fitted
// points and on the check points: a shift where the bias is that of a real scene, an affine
// correction where a shift leaves more (a pitch moves rows in proportion to the distance to the
// satellite, a yaw's shift grows across the columns: 0.012-0.015 pixel at 10, 10, 10).
TEST(RefineSimulated, AKnownAttitudeBiasIsRemovedToAHundredthOfAPixel) {
  struct Case {
    const char* sensor;
    const char* bias;
    const char* model;
    bool removed;  // to 0.01 pixel
  };
  const Case cases[] = {
      {"phr", "8,6,4", "shift", true},      {"phr", "8,6,4", "affine", true},     {"phr", "10,10,10", "shift", false},
      {"phr", "10,10,10", "affine", true},  {"pneo", "8,6,4", "shift", true},     {"pneo", "8,6,4", "affine", true},
      {"pneo", "10,10,10", "shift", false}, {"pneo", "10,10,10", "affine", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sensor) + " biased by " + c.bias + ", " + c.model);
    const TempFolder folder;
    const HostRun simulated =
        RunProgram(PLEIADES_SIMULATOR, {"--sensor", c.sensor, "--rows", "2000", "--columns", "2000", "--name", "SIM",
                                        "--attitude-bias", c.bias, "--gcps", "--out", folder.Path().string()});
    ASSERT_EQ(simulated.exitStatus, 0) << simulated.err;
    const std::vector<std::string> arguments = {(folder.Path() / "SIM.xml").string(),
                                                "--gcps",
                                                (folder.Path() / "SIM_GCP.txt").string(),
                                                "--gcp-crs",
                                                "EPSG:4978",
                                                "--model",
                                                c.model};
    HostRun run;
    const Json all = RefineJson(arguments, &run);
    ASSERT_FALSE(all.is_null()) << run.err;
    EXPECT_EQ(run.err, "");
    const Json& figures = all["figures"];
    EXPECT_EQ(figures["fittedBefore"]["points"], 25);
    EXPECT_GT(figures["fittedBefore"]["worstPixels"].get<double>(), 10.0);  // 14 to 30 pixels
    EXPECT_GT(figures["fittedBefore"]["biasMetres"].get<double>(), 5.0);
    EXPECT_TRUE(all["outlierRule"]["outliers"].empty());

    std::vector<std::string> holdout = arguments;
    holdout.insert(holdout.end(), {"--holdout", "5"});
    const Json held = RefineJson(holdout, &run);
    ASSERT_FALSE(held.is_null()) << run.err;
    EXPECT_EQ(held["figures"]["checkAfter"]["points"], 5);
    EXPECT_GT(held["figures"]["checkBefore"]["worstPixels"].get<double>(), 10.0);

    const double fitted = figures["keptAfter"]["worstPixels"].get<double>();
    const double checked = held["figures"]["checkAfter"]["worstPixels"].get<double>();
    RecordProperty(std::string(c.sensor) + "_" + c.bias + "_" + c.model,
                   FullPrecision(fitted) + " " + FullPrecision(checked));
    if (c.removed) {
      EXPECT_LT(fitted, 0.01);
      EXPECT_LT(checked, 0.01);
      EXPECT_LT(figures["keptAfter"]["worstMetres"].get<double>(), 0.01);
    } else {
      // What a shift leaves is the bias's geometry, not a fit gone wrong: a few hundredths.
      EXPECT_GT(std::max(fitted, checked), 0.01);
      EXPECT_LT(std::max(fitted, checked), 0.05);
    }
  }
}

// --- The lists and their errors

// The same exact points in other ground systems, turned into those with PROJ here: the program gives
// the same correction (the geocentric one through its own formulas, the others through PROJ); heights
// above the geoid taken as ellipsoidal would miss.
TEST(RefineLists, GroundCoordinateSystems) {
  const TempFolder folder;
  const std::vector<Measured> points = MeasuredPoints(kSamples[0], kAffine);
  const std::string scene = SampleImage("phr").string();
  const Json reference =
      RefineJson({scene, "--gcps", folder.Write("lonlat.txt", GcpList(points)).string(), "--model", "affine"});
  ASSERT_FALSE(reference.is_null());
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4979);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  struct System {
    const char* name;
    const char* given;  // as --gcp-crs takes it
    bool same;          // gives the reference's correction
  };
  for (const System& system :
       {System{"EPSG:4978", "EPSG:4978", true}, System{"EPSG:4978", "epsg:4978", true},
        System{"EPSG:32631", "EPSG:32631", true}, System{"EPSG:4326+5773", "EPSG:4326+5773", true},
        System{"EPSG:4326+5773", "EPSG:4979", false}}) {
    SCOPED_TRACE(std::string(system.name) + " given as " + system.given);
    OGRSpatialReference target;
    ASSERT_EQ(target.SetFromUserInput(system.name), OGRERR_NONE);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> transform(OGRCreateCoordinateTransformation(&wgs84, &target));
    ASSERT_TRUE(transform);
    std::string list;
    for (std::size_t i = 0; i < points.size(); ++i) {
      double x = points[i].truth.lon, y = points[i].truth.lat, z = points[i].truth.height;
      ASSERT_TRUE(transform->Transform(1, &x, &y, &z));
      list += "P" + std::to_string(i) + " " + FullPrecision(points[i].row) + " " + FullPrecision(points[i].col) + " " +
              FullPrecision(x) + " " + FullPrecision(y) + " " + FullPrecision(z) + "\n";
    }
    HostRun run;
    const Json json = RefineJson(
        {scene, "--gcps", folder.Write("system.txt", list).string(), "--model", "affine", "--gcp-crs", system.given},
        &run);
    ASSERT_FALSE(json.is_null()) << run.err;
    EXPECT_EQ(json["gcps"]["groundCrs"], system.given);
    const geometry::ImageCorrection got = CorrectionOf(json["correction"]);
    const geometry::ImageCorrection want = CorrectionOf(reference["correction"]);
    const double apart = std::hypot(got.a0 - want.a0, got.b0 - want.b0);
    if (system.same) {
      EXPECT_LT(apart, 1e-5);
    } else {
      EXPECT_GT(apart, 0.5);  // the geoid lies some 50 m above the ellipsoid there
    }
  }
  const HostRun unknown =
      RunHost({"refine", scene, "--gcps", folder.Write("x.txt", GcpList(points)).string(), "--gcp-crs", "EPSG:999999"});
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_EQ(unknown.err,
            "pleiades-host: --gcp-crs: PROJ does not know the coordinate system EPSG:999999: PROJ: "
            "proj_create_from_database: crs not found\n");
  EXPECT_EQ(unknown.out, "");
}

// Each line of a list that gives no point is its error, said with its number, and no fit is made; a
// point the scene cannot use is said and left out; a header is said once.
TEST(RefineLists, EachLineItsError) {
  const TempFolder folder;
  const std::string scene = SampleImage("phr").string();
  const std::vector<Measured> points = MeasuredPoints(kSamples[0], kShift);
  const std::string good = GcpList({points.begin(), points.begin() + 3});
  struct Case {
    const char* name;
    std::string list;
    int status;
    std::vector<std::string> errors;  // the lines of standard error after "pleiades-host: LIST: "
  };
  const std::vector<Case> cases = {
      {"a header",
       "ID,ROW,COL,LON,LAT,H\n\n" + good,
       0,
       {"its first line is a header, not a point: ID ROW COL LON LAT H"}},
      {"a header line that is not the first", good + "ID,ROW,COL,LON,LAT,H\n", 1, {"line 4: not a number: \"ROW\""}},
      {"values missing and too many",
       good + "Q 1 2 3 4\nR 1 2 3 4 5 6\n",
       1,
       {"line 4: 5 values, not the 6 of id row col x y z", "line 5: 7 values, not the 6 of id row col x y z"}},
      {"not numbers",
       good + "Q 1 x 2.4 43 0\nR 1 2 2.4 43 nan\n",
       1,
       {"line 4: not a number: \"x\"", "line 5: not a finite number: \"nan\""}},
      {"an id twice", good + "P1 100 100 2.45 43.05 0\n", 1, {"line 4: the id P1 is given on line 2 already"}},
      {"a latitude past the pole",
       good + "Q 100 100 2.45 95 0\n",
       1,
       {"line 4: no ground point in EPSG:4979: a latitude beyond 90 degrees"}},
      {"a NUL byte", good + std::string("Q 1 2\0 3 4 5\n", 13), 1, {"line 4 holds a NUL byte"}},
      {"no point",
       "ID ROW COL X Y Z\n\n",
       1,
       {"its first line is a header, not a point: ID ROW COL X Y Z", "holds no point"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto list = folder.Write("list.txt", c.list);
    const HostRun run = RunHost({"refine", scene, "--gcps", list.string()});
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    std::vector<std::string> expected;
    for (const std::string& error : c.errors) expected.push_back("pleiades-host: " + list.string() + ": " + error);
    EXPECT_EQ(OutputLines(run.err), expected);
    if (c.status != 0) {
      EXPECT_EQ(run.out, "");
    }
  }

  // Points the scene cannot use are said and left out of the fit; too few left is no fit.
  const std::string outside = "F 12005 100 2.45 43.05 0\nG 100 100 10.0 43.0 0\n";
  const auto list = folder.Write("outside.txt", good + outside);
  HostRun run;
  const Json json = RefineJson({scene, "--gcps", list.string()}, &run);
  ASSERT_FALSE(json.is_null()) << run.err;
  EXPECT_EQ(OutputLines(run.err),
            (std::vector<std::string>{
                "pleiades-host: " + list.string() +
                    ": line 4 (F): not used: its pixel lies outside the image (12000 rows, 10000 columns)",
                "pleiades-host: " + list.string() +
                    ": line 5 (G): not used: the model cannot project its ground point: no line of the scene sees the "
                    "ground point (it lies before or after the scene)"}));
  EXPECT_EQ(json["fit"]["points"], 3);
  EXPECT_EQ(json["points"][3]["error"], "its pixel lies outside the image (12000 rows, 10000 columns)");
  EXPECT_TRUE(json["points"][3]["before"].is_null());
  const HostRun few = RunHost({"refine", scene, "--gcps", folder.Write("few.txt", GcpList({points[0]})).string()});
  EXPECT_EQ(few.exitStatus, 1);
  EXPECT_EQ(few.err, "pleiades-host: no refinement: a shift needs at least 2 points, not 1\n");
  const HostRun affine =
      RunHost({"refine", scene, "--gcps", folder.Write("three.txt", good).string(), "--model", "affine"});
  EXPECT_EQ(affine.exitStatus, 1);
  EXPECT_EQ(affine.err, "pleiades-host: no refinement: an affine correction needs at least 4 points, not 3\n");

  // A list that cannot be read stops the command before the scene; usage errors.
  const HostRun missing = RunHost({"refine", scene, "--gcps", "/nonexistent/gcps.txt"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err,
            "pleiades-host: cannot read the points file /nonexistent/gcps.txt: No such file or directory\n");
  const auto gcps = folder.Write("gcps.txt", good);
  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {"refine", scene},
           {"refine", scene, "--gcps", gcps.string(), "--holdout", "1"},
           {"refine", scene, "--gcps", gcps.string(), "--holdout", "3", "--check", gcps.string()},
           {"refine", scene, "--gcps", gcps.string(), "--model", "rotation"},
           {"refine", scene, "--gcps", gcps.string(), "--pixels", "tile"},
       }) {
    EXPECT_EQ(RunHost(usage).exitStatus, 2) << testing::PrintToString(usage);
  }
  // An output that cannot be written: the report comes, the status says so.
  const HostRun unwritten = RunHost({"refine", scene, "--gcps", gcps.string(), "--output", "/nonexistent/r.json"});
  EXPECT_EQ(unwritten.exitStatus, 1);
  EXPECT_EQ(unwritten.err,
            "pleiades-host: cannot write the refinement /nonexistent/r.json: No such file or directory\n");
  EXPECT_THAT(unwritten.out, HasSubstr("shift fitted on 3 of 3 control points, 0 check points"));
}

// Check points of a file of their own are reported apart and never fitted; outliers among the control
// points are flagged by the rule, left out unless --keep-outliers, and check points by the same threshold.
TEST(RefineLists, CheckFileAndPlantedOutliers) {
  const TempFolder folder;
  const std::string scene = SampleImage("phr").string();
  std::vector<Measured> points = MeasuredPoints(kSamples[0], kShift);
  ASSERT_GT(points.size(), 40u);
  // Measurement noise of up to 0.4 pixel, and three blunders of 3 to 6 pixels.
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].row += 0.4 * std::sin(1.7 * static_cast<double>(i));
    points[i].col += 0.4 * std::cos(2.3 * static_cast<double>(i));
  }
  points[4].row += 6.0;
  points[11].col -= 4.0;
  points[23].row += 3.0;
  points[23].col += 2.0;
  const std::vector<Measured> control(points.begin(), points.begin() + 30);
  std::vector<Measured> check(points.begin() + 30, points.end());
  check[2].col += 5.0;
  const auto gcps = folder.Write("gcps.txt", GcpList(control));
  std::string checkList = GcpList(check);
  for (std::size_t at = 0; (at = checkList.find('P', at)) != std::string::npos;) checkList[at++] = 'C';
  const auto checks = folder.Write("check.txt", checkList);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-outliers" : "outliers left out");
    std::vector<std::string> arguments = {scene, "--gcps", gcps.string(), "--check", checks.string()};
    if (keep) arguments.emplace_back("--keep-outliers");
    HostRun run;
    const Json json = RefineJson(arguments, &run);
    ASSERT_FALSE(json.is_null()) << run.err;
    EXPECT_EQ(json["outlierRule"]["outliers"], (Json{"P4", "P11", "P23", "C2"}));
    EXPECT_EQ(json["outliersLeftOut"], !keep);
    EXPECT_EQ(json["fit"]["points"], keep ? 30 : 27);
    EXPECT_EQ(json["figures"]["checkAfter"]["points"], static_cast<int>(check.size()));
    EXPECT_EQ(json["checkPoints"]["file"], checks.string());
    const geometry::ImageCorrection got = CorrectionOf(json["correction"]);
    // Without the blunders the shift comes back to the noise's standard error; with them, pulled.
    const double off = std::hypot(got.a0 - kShift.a0, got.b0 - kShift.b0);
    if (keep) {
      EXPECT_GT(off, 0.2);
    } else {
      EXPECT_LT(off, 0.15);
      EXPECT_LT(json["figures"]["keptAfter"]["rmsPixels"].get<double>(), 0.45);
    }
    for (const Json& point : json["points"]) {
      EXPECT_EQ(point["used"], point["role"] == "fitted" && (keep || !point["outlier"].get<bool>())) << point["id"];
    }
  }
}

// --- Refinement files

// A file that is no usable refinement is refused before the scene, with what is wrong with it.
TEST(RefinementFiles, Refused) {
  const TempFolder folder;
  const auto list = folder.Write("gcps.txt", GcpList(MeasuredPoints(kSamples[0], kAffine)));
  const Json made = RefineJson({SampleImage("phr").string(), "--gcps", list.string(), "--model", "affine"});
  ASSERT_FALSE(made.is_null());
  const auto changed = [&](const std::function<void(Json&)>& change) {
    Json json = made;
    change(json);
    return json.dump();
  };
  struct Case {
    const char* name;
    std::string content;
    std::string error;  // after "the refinement FILE "
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"format\": ", "is no JSON object"},
      {"another format", changed([](Json& j) { j["format"] = "GeoJSON"; }),
       "is no refinement file (its format is not \"pleiades-host refinement\")"},
      {"a later version", changed([](Json& j) { j["version"] = 2; }), "is of version 2; this program reads version 1"},
      {"no scene", changed([](Json& j) { j.erase("scene"); }),
       "names no scene (scene.productId and scene.documentSha256)"},
      {"a digest that is none", changed([](Json& j) { j["scene"]["documentSha256"] = "ABC"; }),
       "gives no SHA-256 of its scene's document (64 lower-case hexadecimal digits)"},
      {"another numbering", changed([](Json& j) { j["numbering"] = "document"; }),
       "is not in the zero-based numbering"},
      {"another model", changed([](Json& j) { j["model"] = "rpc"; }), "names no model (shift or affine)"},
      {"a coefficient missing", changed([](Json& j) { j["correction"].erase("b2"); }), "gives no finite correction.b2"},
      {"a shift that is none", changed([](Json& j) { j["model"] = "shift"; }),
       "is a shift with a1, a2, b1 or b2 not 0"},
      {"no inverse", changed([](Json& j) { j["correction"]["a1"] = -2.0; }), "holds a correction that has no inverse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.Write("refinement.json", c.content);
    const HostRun run = RunHost({"locate", SampleImage("phr").string(), "1", "1", "--refinement", file.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "pleiades-host: the refinement " + file.string() + " " + c.error + "\n");
    EXPECT_EQ(run.out, "");
  }
  const HostRun missing =
      RunHost({"project", SampleImage("phr").string(), "2.45", "43.05", "--refinement", "/nonexistent/r.json"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, "pleiades-host: cannot read the refinement /nonexistent/r.json: No such file or directory\n");
  // The file as refine writes it is taken.
  const auto file = folder.Write("refinement.json", made.dump());
  EXPECT_EQ(RunHost({"locate", SampleImage("phr").string(), "100", "100", "--refinement", file.string()}).exitStatus,
            0);
}

// --pixels of locate and project: zero-based is what --zero-based was, document the default; the two
// options together are a usage error.
TEST(HostPixels, PixelsNameTheNumbering) {
  const std::string scene = SampleImage("phr").string();
  const HostRun document = RunHost({"locate", scene, "100", "200"});
  ASSERT_EQ(document.exitStatus, 0) << document.err;
  EXPECT_EQ(RunHost({"locate", scene, "100", "200", "--pixels", "document"}).out, document.out);
  EXPECT_EQ(RunHost({"locate", scene, "99", "199", "--pixels", "zero-based"}).out, document.out);
  EXPECT_EQ(RunHost({"locate", scene, "99", "199", "--zero-based"}).out, document.out);
  const HostRun projected = RunHost({"project", scene, "2.45", "43.05", "--pixels", "zero-based"});
  const HostRun flag = RunHost({"project", scene, "2.45", "43.05", "--zero-based"});
  EXPECT_EQ(projected.exitStatus, 0);
  EXPECT_EQ(projected.out, flag.out);
  EXPECT_EQ(RunHost({"locate", scene, "1", "1", "--zero-based", "--pixels", "document"}).exitStatus, 2);
  EXPECT_EQ(RunHost({"locate", scene, "1", "1", "--pixels", "tile"}).exitStatus, 2);
  const HostRun help = RunHost({"locate", "--help"});
  EXPECT_THAT(help.out, HasSubstr("document (default): the document's own ROW/COL"));
  EXPECT_THAT(help.out, HasSubstr("zero-based: the record's own numbers"));
}

}  // namespace
