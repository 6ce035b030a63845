// pleiades-host locate and project, run as a user runs them, on a real Pleiades document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using testing::HasSubstr;

const std::string kScene = RealDocument("phr", "DIM_PHR1B_P_202501190507246_SEN_7249969101-1.XML").string();

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) values.push_back(std::stod(field));
  return values;
}

// Full precision, as a user would paste a number back.
std::string Text(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// locate then project gives the pixel back, in the document's numbering and in the record's.
TEST(HostGeometry, LocateAndProjectRoundTrip) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const auto& [row, col, height] :
       std::vector<std::tuple<double, double, double>>{{1, 1, 4424.7}, {11829.25, 4650.5, 0}, {23658, 9299, -100}}) {
    const HostRun located =
        RunHost({"locate", kScene, std::to_string(row), std::to_string(col), "--height", std::to_string(height)});
    ASSERT_EQ(located.exitStatus, 0) << located.err;
    const std::vector<double> ground = Numbers(located.out);
    ASSERT_EQ(ground.size(), 3u) << located.out;
    EXPECT_NEAR(ground[2], height, 1e-4);
    const HostRun projected = RunHost(
        {"project", kScene, located.out.substr(0, located.out.find(',')),
         Lines(located.out)[0].substr(located.out.find(',') + 1, located.out.rfind(',') - located.out.find(',') - 1),
         "--height", std::to_string(height)});
    ASSERT_EQ(projected.exitStatus, 0) << projected.err;
    const std::vector<double> image = Numbers(projected.out);
    ASSERT_EQ(image.size(), 2u);
    EXPECT_NEAR(image[0], row, 2e-6);
    EXPECT_NEAR(image[1], col, 2e-6);
    // The record's numbering is the document's less one.
    const HostRun zeroBased = RunHost({"locate", kScene, std::to_string(row - 1), std::to_string(col - 1), "--height",
                                       std::to_string(height), "--zero-based"});
    EXPECT_EQ(zeroBased.out, located.out);
  }
}

// Many points: one line each, the input first, a point that cannot be answered gets its error and
// the others still come; the exit status says one failed.
TEST(HostGeometry, PointsFileLineByLine) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  const auto points = folder.Write("points.csv", "1,1,0\n\n 100 , 200 \nrow,2\n-5,1,0\n23658,9299,250.5\n1,2,3,4\n");
  const HostRun run = RunHost({"locate", kScene, "--points", points.string(), "--header", "--height", "10"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], "row,col,height,lon,lat");
  EXPECT_THAT(lines[1], testing::StartsWith("1,1,0,84.2"));
  EXPECT_THAT(lines[2], testing::StartsWith("100,200,10.0000,84.2"));
  EXPECT_THAT(lines[3], testing::StartsWith("row,2,,,,\"error: not a number"));
  EXPECT_THAT(lines[4], testing::StartsWith("-5,1,0,,,\"error: the image point lies outside the image"));
  EXPECT_THAT(lines[5], testing::StartsWith("23658,9299,250.5,84.2"));
  EXPECT_THAT(lines[6], HasSubstr("error: more than three values"));

  // The same through project, as JSON, from the answers.
  std::string back;
  for (int i : {1, 2, 5}) {
    const std::vector<double> v = Numbers(lines[i]);
    back += Text(v[3]) + "," + Text(v[4]) + "," + Text(v[2]) + "\n";
  }
  back += "84.2,80.0,0\n";
  const HostRun projected =
      RunHost({"project", kScene, "--points", folder.Write("ground.csv", back).string(), "--json"});
  EXPECT_EQ(projected.exitStatus, 1);
  const std::vector<nlohmann::json> json = JsonLines(projected.out);
  ASSERT_EQ(json.size(), 4u);
  const double expected[3][2] = {{1, 1}, {100, 200}, {23658, 9299}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(json[i]["row"].get<double>(), expected[i][0], 2e-6) << json[i];
    EXPECT_NEAR(json[i]["col"].get<double>(), expected[i][1], 2e-6) << json[i];
    EXPECT_FALSE(json[i].contains("error"));
  }
  EXPECT_THAT(json[3]["error"].get<std::string>(), HasSubstr("no line of the scene sees the ground point"));
  EXPECT_EQ(json[3]["lat"].get<double>(), 80.0);
}

// A scene whose record cannot be made gets the plug-in's report, as info gives it; usage errors.
TEST(HostGeometry, RefusalsAndUsage) {
  const HostRun missing = RunHost({"project", "/nonexistent/scene.xml", "1", "1"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_THAT(missing.err, HasSubstr("/nonexistent/scene.xml"));

  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {"locate", kScene},
           {"locate", kScene, "1", "1", "--points", "-"},
           {"locate", kScene, "1", "1", "--height", "0", "--dem", "x.tif"},
           {"project", kScene, "84.2"},
       }) {
    EXPECT_EQ(RunHost(usage).exitStatus, 2) << testing::PrintToString(usage);
  }
  const HostRun help = RunHost({"locate", "--help"});
  EXPECT_THAT(help.out, HasSubstr("--zero-based"));
  EXPECT_THAT(help.out, HasSubstr("1 at the centre of the first pixel"));

  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::string noLookAngles = RealDocument("pneo", "DIM_PNEO3_202111071029126_PAN_trimmed.XML").string();
  const HostRun refused = RunHost({"locate", noLookAngles, "1", "1"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_THAT(refused.err, HasSubstr("the plug-in could not load its metadata"));
  EXPECT_THAT(refused.err, HasSubstr("Look angle information not available!"));
  EXPECT_EQ(refused.out, "");
}

}  // namespace

namespace {

// check --geometry on the real Pleiades documents: every scene holds, each line says its numbers.
TEST(HostGeometryCheck, RealDocumentsHold) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  // The validity test alone: the documents' tiles are not beside them (the whole road calls them incomplete).
  const HostRun run = RunHost({"check", "--quick", "--geometry", RealDocumentsFolder().append("phr").string()});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  int held = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("geometry   ", 0) != 0) continue;
    EXPECT_THAT(lines[i], testing::EndsWith(": holds"));
    ASSERT_LT(i + 1, lines.size());
    EXPECT_THAT(lines[i + 1], testing::MatchesRegex("  vertices: 4 re-located, worst 0\\.[0-9]+ m, 0\\.[0-9]+ pixel, "
                                                    "at fitted heights .* m"));
    ++held;
  }
  EXPECT_EQ(held, 4);
  EXPECT_THAT(lines.back(), HasSubstr("4 scenes: 4 valid, 0 invalid, 0 unreadable; geometry held by 4, failed by 0"));
}

// A document whose first vertex was moved by about 5 pixels (part of which the free height takes up)
// fails, with its numbers, in text and in
// JSON; the same lines as info --json come from check --json.
TEST(HostGeometryCheck, MovedVertexFails) {
  const TempFolder folder;
  std::string document = ReadBytes(SampleDocument("phr"));
  const std::string lon = "<LON>2.447058324903224</LON>";
  ASSERT_NE(document.find(lon), std::string::npos);
  document.replace(document.find(lon), lon.size(), "<LON>2.447088324903224</LON>");
  const auto moved = folder.Write("moved/DIM_MOVED.XML", document);
  folder.Write("moved/" + SampleImage("phr").filename().string(), "");  // its tile: the scene is complete

  const HostRun text = RunHost({"check", "--geometry", moved.string()});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_THAT(text.out, testing::MatchesRegex(".*: fails: frame vertices missed by up to [2-5]\\.[0-9]+ pixel \\("
                                              "[1-3]\\.[0-9]+ m\\), more than 2 pixels\n.*"));
  EXPECT_THAT(text.out, HasSubstr("geometry held by 0, failed by 1"));

  const HostRun json = RunHost({"check", "--json", "--geometry", moved.string()});
  EXPECT_EQ(json.exitStatus, 1);
  const std::vector<nlohmann::json> lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& geometry = lines[0]["geometry"];
  EXPECT_GT(geometry["vertices"]["worstPixels"].get<double>(), 2.0);
  EXPECT_LT(geometry["vertices"]["points"][1]["pixels"].get<double>(), 0.01);
  EXPECT_EQ(geometry["failures"].size(), 1u);
  EXPECT_EQ(json.out, RunHost({"info", "--json", "--geometry", moved.string()}).out);

  // Without --geometry the JSON is info's own, and has no geometry member.
  const HostRun plain = RunHost({"check", "--json", moved.string()});
  EXPECT_EQ(plain.out, RunHost({"info", "--json", moved.string()}).out);
  EXPECT_FALSE(JsonLines(plain.out)[0].contains("geometry"));
}

}  // namespace

namespace {

// The samples' record and their fitted RPC models (PHR numbering its pixels from 1, PNEO from 0)
// agree to a thousandth of a pixel everywhere on the grid; an RPC model read in the other profile's
// numbering, or shifted by one line, is a geometry failure at the mistake's own size.
TEST(HostGeometryCheck, RecordAgainstRpcModel) {
  for (const std::string sensor : {"phr", "pneo"}) {
    SCOPED_TRACE(sensor);
    const HostRun run = RunHost({"check", "--json", "--geometry", SampleDocument(sensor).string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json rpc = JsonLines(run.out).at(0)["geometry"]["rpc"];
    ASSERT_TRUE(rpc.is_object()) << run.out;
    EXPECT_THAT(rpc["path"].get<std::string>(), testing::EndsWith(SampleRpc(sensor).filename().string()));
    EXPECT_EQ(rpc["points"].get<int>(), 363);
    EXPECT_LT(rpc["worstPixels"].get<double>(), 1e-3);
    EXPECT_LT(std::fabs(rpc["meanLine"].get<double>()), 1e-3);
    EXPECT_LT(std::fabs(rpc["meanSample"].get<double>()), 1e-3);
    EXPECT_LT(rpc["spreadPixels"].get<double>(), 1e-3);
  }
  const struct {
    const char* what;
    std::string sensor, from, to;
    double meanLine, meanSample;  // RPC minus record
  } mistakes[] = {
      {"a PNEO RPC read as PHR", "pneo", "<METADATA_PROFILE>PNEO_SENSOR", "<METADATA_PROFILE>PHR_SENSOR", -1.0, -1.0},
      {"a PHR RPC read as PNEO", "phr", "<METADATA_PROFILE>PHR_SENSOR", "<METADATA_PROFILE>PNEO_SENSOR", 1.0, 1.0},
      {"a PHR RPC one line off", "phr", "<LINE_OFF>6000.5</LINE_OFF>", "<LINE_OFF>6001.5</LINE_OFF>", 1.0, 0.0},
  };
  for (const auto& m : mistakes) {
    SCOPED_TRACE(m.what);
    const TempFolder folder;
    const auto document = folder.Copy(SampleDocument(m.sensor), SampleDocument(m.sensor).filename().string());
    std::string rpc = ReadBytes(SampleRpc(m.sensor));
    ASSERT_NE(rpc.find(m.from), std::string::npos);
    rpc.replace(rpc.find(m.from), m.from.size(), m.to);
    folder.Write(SampleRpc(m.sensor).filename().string(), rpc);
    const HostRun run = RunHost({"check", "--json", "--geometry", document.string()});
    EXPECT_EQ(run.exitStatus, 1);
    const nlohmann::json geometry = JsonLines(run.out).at(0)["geometry"];
    EXPECT_NEAR(geometry["rpc"]["meanLine"].get<double>(), m.meanLine, 1e-3);
    EXPECT_NEAR(geometry["rpc"]["meanSample"].get<double>(), m.meanSample, 1e-3);
    ASSERT_EQ(geometry["failures"].size(), 1u);
    EXPECT_THAT(geometry["failures"][0].get<std::string>(), HasSubstr("more than 0.05"));
    const HostRun text = RunHost({"check", "--geometry", document.string()});
    EXPECT_THAT(text.out, HasSubstr(": fails: record and RPC model"));
  }
}

}  // namespace

namespace {

// Many scenes at once (`make tsan` runs it too): check --geometry prints the same, in
// the same order, whatever the number of jobs, on the whole road and with --quick.
TEST(HostGeometryCheck, SameWhateverTheJobs) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::vector<std::string> folders = {SamplesFolder().string(), RealDocumentsFolder().string()};
  const struct {
    bool quick;
    const char* summary;
  } cases[] = {
      // The real PNEO documents do not load: failed scenes, with no geometry to check; the real PHR
      // documents load, without their tiles.
      {false, "2 loaded, 2 failed (2: Look angle information not available!), 4 incomplete, 0 invalid, 0 unreadable; "},
      // Valid to the validity test, they fail the geometry check: no record is made.
      {true, "8 valid, 0 invalid, 0 unreadable; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quick ? "--quick" : "whole road");
    std::vector<std::string> one = {"check", "--geometry", "--jobs", "1"},
                             many = {"check", "--geometry", "--jobs", "6"};
    if (c.quick) {
      one.emplace_back("--quick");
      many.emplace_back("--quick");
    }
    one.insert(one.end(), folders.begin(), folders.end());
    many.insert(many.end(), folders.begin(), folders.end());
    const HostRun alone = RunHost(one), together = RunHost(many);
    EXPECT_EQ(alone.exitStatus, 1);
    EXPECT_THAT(alone.out, HasSubstr(c.summary));
    EXPECT_THAT(alone.out, HasSubstr(c.quick ? "geometry held by 6, failed by 2" : "geometry held by 6, failed by 0"));
    EXPECT_EQ(together.exitStatus, alone.exitStatus);
    EXPECT_EQ(together.out, alone.out);
  }
}

}  // namespace
