// pleiades-host on scenes whose ephemeris or attitude lists do not cover all their lines (check and
// info report them, locate and project refuse the rows beyond), and its --refraction choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

constexpr char kPneoName[] = "PNEO3_P_202309201048002_SEN_SIM";

// The PNEO sample with its quaternion list cut to its first `kept` entries, under the sample's own
// names (its document and its image, which the document names as its tile): returns the image.
fs::path WritePneoKeeping(const TempFolder& folder, std::size_t kept) {
  folder.Write(std::string(kPneoName) + ".xml", WithQuaternionsKept(ReadBytes(SampleDocument("pneo")), kept));
  return folder.Write(std::string(kPneoName) + ".tif", "");
}

// The one JSON line of info --json for one scene.
json InfoJson(const std::vector<std::string>& operands) {
  std::vector<std::string> arguments = {"info", "--json"};
  arguments.insert(arguments.end(), operands.begin(), operands.end());
  const HostRun run = RunHost(arguments);
  const std::vector<json> lines = JsonLines(run.out);
  EXPECT_EQ(lines.size(), 1u) << run.out << run.err;
  return lines.empty() ? json() : lines.front();
}

// check, info (summary and JSON), locate and project on the PNEO sample whose quaternion list stops
// a third of the way into the scene: the first two report it with the rows each list covers, and
// fail the check; the last two refuse rows beyond what both cover and answer within, as the whole
// list does.
TEST(HostCoverage, AShortQuaternionListIsReportedAndItsRowsBeyondRefused) {
  const TempFolder folder;
  const fs::path image = WritePneoKeeping(folder, 14);
  const std::string document = (folder.Path() / (std::string(kPneoName) + ".xml")).string();
  const std::string covers =
      "ephemeris list rows -97476 to 108945, attitude list rows -5732 to 4946; with a sample step beyond each list's "
      "ends, rows -6554 to 5768 of the scene's 1 to 14000";

  const HostRun check = RunHost({"check", folder.Path().string()});
  EXPECT_EQ(check.exitStatus, 1) << check.out << check.err;
  EXPECT_THAT(check.out, HasSubstr("uncovered  " + document + ": " + covers + "\n"));
  EXPECT_THAT(check.out, HasSubstr("1 scene: 1 loaded, 0 failed, 0 incomplete, 0 invalid, 0 unreadable"));
  EXPECT_THAT(check.out, HasSubstr("; 1 scene uncovered by its ephemeris and attitude lists"));

  const HostRun info = RunHost({"info", image.string()});
  EXPECT_EQ(info.exitStatus, 0) << info.err;
  EXPECT_THAT(info.out, HasSubstr("\n  coverage           not covered: " + covers + "\n"));
  const json coverage = InfoJson({image.string()})["coverage"];
  ASSERT_TRUE(coverage.is_object()) << coverage;
  EXPECT_EQ(coverage["covers"], false);
  EXPECT_EQ(coverage["rows"], json({{"first", 1.0}, {"last", 14000.0}}));
  EXPECT_EQ(coverage["attitude"]["count"], 14);
  EXPECT_EQ(coverage["ephemeris"]["count"], 10);
  EXPECT_DOUBLE_EQ(coverage["covered"]["last"].get<double>(),
                   coverage["attitude"]["last"].get<double>() + coverage["attitude"]["step"].get<double>());

  const std::string whole = SampleImage("pneo").string();
  const std::string refusal =
      " lies beyond the rows the scene's ephemeris and attitude lists cover (-6554 to 5768, a sample step beyond each "
      "list's ends included): the record's samples there are extrapolated";
  // Within: what the whole list gives, to a millimetre; beyond: refused, alone and in a list.
  for (const char* row : {"1", "3000", "5768"}) {
    SCOPED_TRACE(row);
    const HostRun seen = RunHost({"locate", image.string(), row, "777", "--height", "250"});
    const HostRun truth = RunHost({"locate", whole, row, "777", "--height", "250"});
    ASSERT_EQ(seen.exitStatus, 0) << seen.err;
    const std::vector<double> a = FieldNumbers(seen.out), b = FieldNumbers(truth.out);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NEAR(a[0], b[0], 1e-8);
    EXPECT_NEAR(a[1], b[1], 1e-8);
  }
  const HostRun beyond = RunHost({"locate", image.string(), "10000", "777"});
  EXPECT_EQ(beyond.exitStatus, 1);
  EXPECT_EQ(beyond.out, "");
  EXPECT_EQ(beyond.err, "pleiades-host: row 10000" + refusal + "\n");
  const fs::path points = folder.Write("points.csv", "3000,777\n5769,777\n");
  const HostRun listed = RunHost({"locate", image.string(), "--points", points.string()});
  EXPECT_EQ(listed.exitStatus, 1);
  EXPECT_THAT(listed.out, testing::StartsWith("3000,777,0.0000,"));
  EXPECT_THAT(listed.out, HasSubstr("\n5769,777,,,,\"error: row 5769" + refusal + "\"\n"));

  // project: a ground point the whole list sees at row 10000 is refused, one it sees at 3000 is
  // answered there.
  for (const auto& [row, answered] : std::vector<std::pair<std::string, bool>>{{"3000", true}, {"10000", false}}) {
    SCOPED_TRACE(row);
    const std::vector<double> ground = FieldNumbers(RunHost({"locate", whole, row, "777"}).out);
    ASSERT_EQ(ground.size(), 3u);
    std::ostringstream lon, lat;
    lon.precision(17);
    lat.precision(17);
    lon << ground[0];
    lat << ground[1];
    const HostRun projected = RunHost({"project", image.string(), lon.str(), lat.str()});
    if (answered) {
      ASSERT_EQ(projected.exitStatus, 0) << projected.err;
      const std::vector<double> pixel = FieldNumbers(projected.out);
      ASSERT_EQ(pixel.size(), 2u);
      EXPECT_NEAR(pixel[0], 3000.0, 1e-3);
      EXPECT_NEAR(pixel[1], 777.0, 1e-3);
    } else {
      EXPECT_EQ(projected.exitStatus, 1);
      EXPECT_THAT(projected.err, HasSubstr(refusal));
    }
  }
}

// A list that ends before the last line, but within one of its sample steps of it, covers the
// scene: check passes and the last line is located; one entry fewer, and the last rows are beyond.
TEST(HostCoverage, AListEndingWithinAStepOfTheLastLineCoversIt) {
  const json tree = InfoJson({SampleImage("pneo").string()})["tree"];
  const double linePeriod = tree["geometry"]["sensorModel"]["timeStamp"]["linePeriod"].get<double>();
  const double end = tree["rasterDimensions"]["nRows"].get<double>() - 0.5;  // the last line's outer edge
  std::size_t before = 0;
  for (const json& quaternion : tree["geometry"]["attitudes"]["list"]["items"]) {
    if (quaternion["relTime"].get<double>() / linePeriod < end) ++before;
  }
  ASSERT_GT(before, 2u);
  const TempFolder within, short_;
  const fs::path covered = WritePneoKeeping(within, before);
  const fs::path uncovered = WritePneoKeeping(short_, before - 1);

  const HostRun passes = RunHost({"check", covered.string()});
  EXPECT_EQ(passes.exitStatus, 0) << passes.out << passes.err;
  EXPECT_THAT(passes.out, Not(HasSubstr("uncovered")));
  EXPECT_EQ(RunHost({"locate", covered.string(), "14000", "1"}).exitStatus, 0);
  EXPECT_EQ(InfoJson({covered.string()})["coverage"]["covers"], true);

  const HostRun fails = RunHost({"check", uncovered.string()});
  EXPECT_EQ(fails.exitStatus, 1);
  EXPECT_THAT(fails.out, HasSubstr("uncovered  "));
  const json coverage = InfoJson({uncovered.string()})["coverage"];
  EXPECT_EQ(coverage["covers"], false);
  const double last = coverage["covered"]["last"].get<double>();
  // Short of the last line's outer edge, by less than a step.
  EXPECT_LT(last, 14000.5);
  EXPECT_GT(last, 14000.5 - coverage["attitude"]["step"].get<double>());
  const std::string lastCovered = std::to_string(static_cast<int>(std::floor(last)));
  EXPECT_EQ(RunHost({"locate", uncovered.string(), lastCovered, "1"}).exitStatus, 0);
  const HostRun refused = RunHost({"locate", uncovered.string(), "14000", "1"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_THAT(refused.err,
              HasSubstr("row 14000 lies beyond the rows the scene's ephemeris and attitude lists cover (" +
                        std::to_string(static_cast<int>(std::ceil(coverage["covered"]["first"].get<double>()))) +
                        " to " + lastCovered + ","));
}

// The samples and the real PHR documents: covered, no line says otherwise.
TEST(HostCoverage, SamplesAndRealPhrDocumentsAreCovered) {
  std::vector<std::string> operands = {SamplesFolder().string()};
  if (RealDocumentsPresent()) operands.push_back((RealDocumentsFolder() / "phr").string());
  std::vector<std::string> check = {"check"};
  check.insert(check.end(), operands.begin(), operands.end());
  const HostRun run = RunHost(check);
  EXPECT_THAT(run.out, Not(HasSubstr("uncovered")));
  std::vector<std::string> info = {"info", "--json"};
  info.insert(info.end(), operands.begin(), operands.end());
  std::size_t scenes = 0;
  for (const json& line : JsonLines(RunHost(info).out)) {
    if (line["kind"] != "scene") continue;
    ++scenes;
    ASSERT_TRUE(line["coverage"].is_object()) << line["path"];
    EXPECT_EQ(line["coverage"]["covers"], true) << line["path"];
    EXPECT_LE(line["coverage"]["covered"]["first"].get<double>(), 0.5) << line["path"];
  }
  EXPECT_EQ(scenes, RealDocumentsPresent() ? 6u : 2u);
}

// The real PNEO documents, with look angles put in so that the plug-in loads them: their lists
// stop a few hundred rows into the scene, which check, info and locate say.
TEST(HostCoverage, RealPneoDocumentsAreReportedWithTheirRows) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  const struct {
    const char* name;
    const char* covers;
  } documents[] = {
      {"DIM_PNEO3_202111071029126_PAN_trimmed.XML",
       "ephemeris list rows 67 to 767, attitude list rows -33 to 667; with a sample step beyond each list's ends, "
       "rows -33 to 767 of the scene's 1 to 33085"},
      {"DIM_PNEO3_202111071029456_PAN_trimmed.XML",
       "ephemeris list rows 9 to 709, attitude list rows -91 to 609; with a sample step beyond each list's ends, rows "
       "-91 to 709 of the scene's 1 to 32913"},
  };
  for (const auto& d : documents) {
    folder.Write(d.name, WithPneoLookAngles(ReadBytes(RealDocument("pneo", d.name)), kRealPneoLookAngles));
  }
  const HostRun check = RunHost({"check", folder.Path().string()});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_THAT(check.out, HasSubstr("; 2 scenes uncovered by their ephemeris and attitude lists"));
  const HostRun info = RunHost({"info", folder.Path().string()});
  const std::vector<json> lines = JsonLines(RunHost({"info", "--json", folder.Path().string()}).out);
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string path = (folder.Path() / documents[i].name).string();
    EXPECT_THAT(check.out, HasSubstr("uncovered  " + path + ": " + documents[i].covers + "\n"));
    EXPECT_THAT(info.out, HasSubstr("  coverage           not covered: " + std::string(documents[i].covers) + "\n"));
    const json& coverage = lines[i]["coverage"];
    EXPECT_EQ(coverage["covers"], false);
    EXPECT_EQ(coverage["ephemeris"]["count"], 8);
    EXPECT_EQ(coverage["attitude"]["count"], 8);
    // Eight entries, 4.36 ms apart: 100 rows each.
    EXPECT_NEAR(coverage["attitude"]["step"].get<double>(), 100.2, 0.1);
  }
  const std::string first = (folder.Path() / documents[0].name).string();
  EXPECT_EQ(RunHost({"locate", first, "300", "1000"}).exitStatus, 0);
  const HostRun beyond = RunHost({"locate", first, "20000", "1000"});
  EXPECT_EQ(beyond.exitStatus, 1);
  EXPECT_EQ(beyond.err,
            "pleiades-host: row 20000 lies beyond the rows the scene's ephemeris and attitude lists cover (-33 to 767, "
            "a sample step beyond each list's ends included): the record's samples there are extrapolated\n");
}

// --refraction: auto follows the document (the PNEO sample says true, the PHR sample nothing), on
// and off override it, in locate, project, check --geometry and info --geometry alike.
TEST(HostRefraction, TheChoiceReachesEveryGeometryCommand) {
  const auto located = [](const std::string& image, const std::string& choice) {
    const HostRun run = RunHost({"locate", image, "6000.5", "5000.5", "--height", "300", "--refraction", choice});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.out;
  };
  for (const auto& [sensor, bent] : std::vector<std::pair<std::string, bool>>{{"pneo", true}, {"phr", false}}) {
    SCOPED_TRACE(sensor);
    const std::string image = SampleImage(sensor).string();
    const std::string automatic = located(image, "auto"), on = located(image, "on"), off = located(image, "off");
    EXPECT_EQ(automatic, bent ? on : off);
    // Refraction moves the ground by some 0.2-1 m: 1e-6 degree or more.
    const std::vector<double> a = FieldNumbers(on), b = FieldNumbers(off);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_GT(std::hypot(a[0] - b[0], a[1] - b[1]), 1e-6);
    // project undoes what locate did with the same choice, and misses with the other.
    const std::string lon = on.substr(0, on.find(',')),
                      lat = on.substr(on.find(',') + 1, on.rfind(',') - on.find(',') - 1);
    for (const auto& [choice, row] : std::vector<std::pair<std::string, bool>>{{"on", true}, {"off", false}}) {
      const HostRun projected = RunHost({"project", image, lon, lat, "--height", "300", "--refraction", choice});
      ASSERT_EQ(projected.exitStatus, 0) << projected.err;
      const std::vector<double> pixel = FieldNumbers(projected.out);
      ASSERT_EQ(pixel.size(), 2u);
      if (row) {
        EXPECT_NEAR(pixel[0], 6000.5, 1e-3);
        EXPECT_NEAR(pixel[1], 5000.5, 1e-3);
      } else {
        EXPECT_GT(std::hypot(pixel[0] - 6000.5, pixel[1] - 5000.5), 0.1);
      }
    }
  }
  // The samples' RPC models were fitted as their documents say: the geometry check holds with auto,
  // and fails the PNEO sample without refraction, the PHR sample with it.
  const std::string samples = SamplesFolder().string();
  EXPECT_EQ(RunHost({"check", "--geometry", samples}).exitStatus, 0);
  for (const auto& [choice, failing] :
       std::vector<std::pair<std::string, std::string>>{{"off", "pneo"}, {"on", "phr"}}) {
    SCOPED_TRACE(choice);
    const HostRun check = RunHost({"check", "--geometry", "--refraction", choice, samples});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_THAT(check.out, HasSubstr("geometry held by 1, failed by 1"));
    EXPECT_THAT(check.out, HasSubstr(SampleDocument(failing).filename().string() + ": fails: record and RPC model"));
    const json geometry = InfoJson({"--geometry", "--refraction", choice, SampleImage(failing).string()})["geometry"];
    ASSERT_TRUE(geometry.is_object());
    EXPECT_FALSE(geometry["failures"].empty()) << geometry;
  }
  // Its values, said in each command's help; anything else, or without --geometry where only the
  // geometry check uses it, is a usage error.
  for (const char* command : {"locate", "project", "check", "info"}) {
    EXPECT_THAT(RunHost({command, "--help"}).out, HasSubstr("--refraction CHOICE:{auto,on,off}")) << command;
  }
  const std::string image = SampleImage("pneo").string();
  for (const std::vector<std::string>& usage :
       std::vector<std::vector<std::string>>{{"locate", image, "1", "1", "--refraction", "sometimes"},
                                             {"check", "--refraction", "off", image},
                                             {"info", "--refraction", "on", image}}) {
    const HostRun run = RunHost(usage);
    EXPECT_EQ(run.exitStatus, 2) << usage[1];
    EXPECT_THAT(run.err, HasSubstr("--refraction")) << usage[1];
  }
}

}  // namespace
