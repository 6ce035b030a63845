// pleiades-host locate and project, run as a user runs them, on a real Pleiades document.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/program/user_file.h"
#include "tests/host/archive_writer.h"
#include "tests/host/host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"
#include "tests/support/within_deadline.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kScene = RealDocument("phr", "DIM_PHR1B_P_202501190507246_SEN_7249969101-1.XML").string();

// locate then project gives the pixel back, in the document's numbering and in the record's.
TEST(HostGeometry, LocateAndProjectRoundTrip) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const auto& [row, col, height] :
       std::vector<std::tuple<double, double, double>>{{1, 1, 4424.7}, {11829.25, 4650.5, 0}, {23658, 9299, -100}}) {
    const HostRun located =
        RunHost({"locate", kScene, std::to_string(row), std::to_string(col), "--height", std::to_string(height)});
    ASSERT_EQ(located.exitStatus, 0) << located.err;
    const std::vector<double> ground = FieldNumbers(located.out);
    ASSERT_EQ(ground.size(), 3u) << located.out;
    EXPECT_NEAR(ground[2], height, 1e-4);
    const HostRun projected =
        RunHost({"project", kScene, located.out.substr(0, located.out.find(',')),
                 OutputLines(located.out)[0].substr(located.out.find(',') + 1,
                                                    located.out.rfind(',') - located.out.find(',') - 1),
                 "--height", std::to_string(height)});
    ASSERT_EQ(projected.exitStatus, 0) << projected.err;
    const std::vector<double> image = FieldNumbers(projected.out);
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
  const std::vector<std::string> lines = OutputLines(run.out);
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
    const std::vector<double> v = FieldNumbers(lines[i]);
    back += FullPrecision(v[3]) + "," + FullPrecision(v[4]) + "," + FullPrecision(v[2]) + "\n";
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

// The lists of points below are read on the sample scene, which is always there.
const std::string kSample = SampleImage("phr").string();

// A list of points with a byte order mark, CRLF line ends and blank lines is answered line by line,
// as the same lines without them are.
TEST(HostPointLists, EveryLineAnswered) {
  const TempFolder folder;
  const auto list = folder.Write("points.csv",
                                 "\xEF\xBB\xBF"
                                 "1,1,150\r\n\r\n \t\r\n6000.5,5000.5\r\n");
  const HostRun run = RunHost({"locate", kSample, "--points", list.string(), "--header"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "row,col,height,lon,lat\n"
            "1,1,150,2.447058324301,43.077119134130\n"
            "6000.5,5000.5,0.0000,2.468135099158,43.044689727278\n");
  EXPECT_EQ(run.err, "");
}

// Every line gets its answer or its error, in order, and one error makes the exit status 1: nan
// and inf are no height (never the default one), a NUL byte and a line past 64 KiB are that line's
// error, and the lines after them still come.
TEST(HostPointLists, EachLineItsError) {
  const TempFolder folder;
  const std::string longLine(70000, ',');
  const auto list =
      folder.Write("points.csv", std::string("1,1,nan\ninf,1\n1,\0,1\n", 20) + longLine + "\n\n1,1,150\n1,1,-inf");
  const std::string tooLong = "line 4 is longer than the 65536 bytes a line may hold: skipped";
  const HostRun csv = RunHost({"locate", kSample, "--points", list.string(), "--height", "10"});
  EXPECT_EQ(csv.exitStatus, 1) << csv.err;
  EXPECT_EQ(csv.out,
            "1,1,nan,,,\"error: not a finite number: \"\"nan\"\"\"\n"
            "inf,1,,,,\"error: not a finite number: \"\"inf\"\"\"\n"
            ",,,,,error: line 3 holds a NUL byte\n"
            ",,,,,error: " +
                tooLong +
                "\n"
                "1,1,150,2.447058324301,43.077119134130\n"
                "1,1,-inf,,,\"error: not a finite number: \"\"-inf\"\"\"\n");
  EXPECT_EQ(csv.err, "");

  const HostRun json = RunHost({"locate", kSample, "--points", list.string(), "--json"});
  EXPECT_EQ(json.exitStatus, 1);
  const std::vector<nlohmann::json> lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), 6u) << json.out;
  EXPECT_EQ(lines[0],
            nlohmann::json::parse(R"({"row":1.0,"col":1.0,"height":null,"error":"not a finite number: \"nan\""})"));
  EXPECT_EQ(lines[3], (nlohmann::json{{"row", nullptr}, {"col", nullptr}, {"height", nullptr}, {"error", tooLong}}));
  EXPECT_NEAR(lines[4]["lon"].get<double>(), 2.447058324301, 1e-12) << lines[4];
  EXPECT_FALSE(lines[4].contains("error"));

  // project the same way, and a list whose every line is answered exits 0.
  const auto ground = folder.Write("ground.csv", "2.447058324903224,43.07711913381835,150\n2.44,43.07,nan\n");
  const HostRun projected = RunHost({"project", kSample, "--points", ground.string()});
  EXPECT_EQ(projected.exitStatus, 1);
  EXPECT_EQ(projected.out,
            "2.447058324903224,43.07711913381835,150,1.000041,1.000110\n"
            "2.44,43.07,nan,,,\"error: not a finite number: \"\"nan\"\"\"\n");
  const auto answered = folder.Write("answered.csv", "2.447058324903224,43.07711913381835,150");
  EXPECT_EQ(RunHost({"project", kSample, "--points", answered.string()}).exitStatus, 0);
}

// A list that cannot be read fails before the scene is run, saying why, its name escaped; a FIFO
// or a folder in its place is refused at once.
TEST(HostPointLists, UnreadableLists) {
  const TempFolder folder;
  const std::filesystem::path fifo = folder.Path() / "points.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto locked = folder.Write("locked.csv", "1,1\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const std::string odd = (folder.Path() / "odd\x1b[31m.csv").string();
  const std::string shownOdd = (folder.Path() / "odd\\033[31m.csv").string();
  const struct {
    std::string list, error;
    bool unprivileged;
  } cases[] = {
      {folder.Path().string(), folder.Path().string() + ": not a regular file", false},
      {fifo.string(), fifo.string() + ": not a regular file", false},
      {locked.string(), locked.string() + ": Permission denied", true},
      {odd, shownOdd + ": No such file or directory", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::vector<std::string> arguments{"locate", kSample, "--points", c.list};
    HostRun run;
    if (c.unprivileged) {
      run = RunHostUnprivileged(arguments);
    } else {
      // Where a FIFO might be waited on, the program runs in the background, so that a wait fails
      // the test instead of holding it.
      BlockedHost host(arguments);
      run.exitStatus = host.Wait(kCallDeadline);
      run.err = host.Err();
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "pleiades-host: cannot read the points file " + c.error + "\n");
  }
}

// --height and the point must be finite numbers; --header goes with --points only (the line of one
// point has columns of its own).
TEST(HostPointLists, OptionsRefused) {
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"locate", kSample, "1", "1", "--height", "nan"}, "--height: the height must be a finite number"},
      {{"project", kSample, "2.44", "43.07", "--height", "inf"}, "--height: the height must be a finite number"},
      {{"locate", kSample, "--points", "-", "--height", "-inf"}, "--height: the height must be a finite number"},
      {{"locate", kSample, "nan", "1"}, "locate: the point must be finite numbers"},
      {{"locate", kSample, "--header", "1", "1"}, "--header requires --points"},
      {{"project", kSample, "2.44", "43.07", "--header"}, "--header requires --points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.err, testing::StartsWith(std::string(c.error) + "\n"));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_THAT(RunHost({"locate", "--help"}).out, HasSubstr("with --points (only): a CSV header line first"));
}

}  // namespace

namespace {

// check --geometry on the real Pleiades documents: every scene holds, each line says its numbers.
TEST(HostGeometryCheck, RealDocumentsHold) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  // The validity test alone: the documents' tiles are not beside them (the whole road calls them incomplete).
  const HostRun run = RunHost({"check", "--quick", "--geometry", RealDocumentsFolder().append("phr").string()});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<std::string> lines = OutputLines(run.out);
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

namespace {

namespace fs = std::filesystem;

// The sample PHR scene in folder/place: its document, naming its RPC model rpcHref, and its image.
// Out: the document's path.
fs::path PhrScene(const TempFolder& folder, const std::string& place, const std::string& rpcHref) {
  std::string document = ReadBytes(SampleDocument("phr"));
  const std::string named = "href=\"" + SampleRpc("phr").filename().string() + "\"";
  EXPECT_NE(document.find(named), std::string::npos);
  document.replace(document.find(named), named.size(), "href=\"" + rpcHref + "\"");
  folder.Write(place + "/" + SampleImage("phr").filename().string(), "");
  return folder.Write(place + "/" + SampleDocument("phr").filename().string(), document);
}

// The RPC model is opened as every user's file is: a FIFO in its place is not waited on, a file past
// what a document may hold (sparse: it takes no disk) is not read; either fails the check, saying why.
TEST(HostGeometryCheck, AnRpcModelIsReadAsEveryUsersFileIs) {
  const std::string rpc = SampleRpc("phr").filename().string();
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string why;
  } cases[] = {
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"past the cap",
       [](const fs::path& path) {
         std::ofstream(path).put('<');
         fs::resize_file(path, kUserFileCap + 1);
       },
       "it holds more than the " + std::to_string(kUserFileCap) + " bytes a document may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    const fs::path document = PhrScene(folder, "scene", rpc);
    const fs::path model = document.parent_path() / rpc;
    c.make(model);
    const std::optional<std::string> out = InChildWithin(kCallDeadline, [&] {
      const HostRun run = RunHost({"check", "--geometry", document.string()});
      return std::to_string(run.exitStatus) + "\n" + run.out;
    });
    // Let go of a reader left waiting on the FIFO, should one be.
    if (const int writer = open(model.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
    ASSERT_TRUE(out) << "the check did not end";
    EXPECT_THAT(*out, testing::StartsWith("1\n"));
    EXPECT_THAT(*out, HasSubstr(": fails: RPC model " + rpc + ": cannot read it: " + c.why + "\n"));
    EXPECT_THAT(*out, HasSubstr("\n  RPC model " + rpc + ": cannot read it: " + c.why + "\n"));
  }
}

// A name the document writes that leads out of its folder (absolute, or by "..") is never looked at
// for the RPC model, as for every file it names, in a folder and in an archive: the real, matching
// RPC model lying there is not compared.
TEST(HostGeometryCheck, AnRpcModelOutsideTheDocumentsFolderIsNotUsed) {
  const std::string rpc = SampleRpc("phr").filename().string();
  const TempFolder elsewhere;
  const std::string outside = elsewhere.Copy(SampleRpc("phr"), rpc).string();
  const struct {
    const char* what;
    std::string href;
    bool archived;
    std::string why;
  } cases[] = {
      {"absolute", outside, false, "an absolute name, not looked at"},
      {"absolute, in a zip", outside, true, "an absolute name, not looked at"},
      {"out by ..", "../" + rpc, false, "leads out of the document's folder, not looked at"},
      {"out by .., in a zip", "../" + rpc, true, "leads out of the document's folder, not looked at"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    const fs::path document = PhrScene(folder, "IMG", c.href);
    folder.Copy(SampleRpc("phr"), rpc);  // where ".." leads
    fs::path operand = document;
    if (c.archived) {
      operand = folder.Path() / "order.zip";
      WriteArchive(operand, ArchiveFormat::kZip, FolderEntries(folder.Path()));
    }
    const HostRun json = RunHost({"check", "--json", "--geometry", operand.string()});
    EXPECT_EQ(json.exitStatus, 0) << json.out << json.err;
    int scenes = 0;
    for (const nlohmann::json& line : JsonLines(json.out)) {
      if (!line.contains("geometry") || !line["geometry"].is_object()) continue;
      ++scenes;
      EXPECT_TRUE(line["geometry"]["rpc"].is_null()) << line["geometry"]["rpc"];
      EXPECT_THAT(line["files"].dump(), HasSubstr(c.why));
    }
    EXPECT_EQ(scenes, 1) << json.out;
    const HostRun text = RunHost({"check", "--geometry", operand.string()});
    EXPECT_THAT(text.out, HasSubstr(": holds\n"));
    EXPECT_THAT(text.out, Not(HasSubstr("\n  RPC model")));
  }
}

// A name as a terminal shows it (shown_names.h).
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char c : name) shown += c == '\033' ? std::string("\\033") : std::string(1, c);
  return shown;
}

// The lines of check --geometry show the scene's and the RPC model's names, and the messages that
// name them, with their control characters escaped: a scene that holds, and one whose RPC model is
// cut short.
TEST(HostGeometryCheck, ItsLinesShowNamesAsATerminalShowsThem) {
  const std::string rpc = "RPC_\033[31mSIM.XML";
  const std::string whole = ReadBytes(SampleRpc("phr"));
  const TempFolder folder;
  const fs::path document = PhrScene(folder, "sc\033[31mene", rpc);
  const std::string shownDocument = Shown(document.string()), shownRpc = Shown(rpc);
  const struct {
    const char* what;
    std::string model;
    std::vector<std::string> lines;
  } cases[] = {
      {"holds", whole, {"geometry   " + shownDocument + ": holds\n", "\n  RPC model " + shownRpc + ": 363 points"}},
      {"cut short",
       whole.substr(0, whole.size() / 2),
       {"geometry   " + shownDocument + ": fails: RPC model " + shownRpc + ": RPC document " +
            Shown((document.parent_path() / rpc).string()) + ": is not well-formed XML",
        "\n  RPC model " + shownRpc + ": RPC document "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write(document.parent_path().filename().string() + "/" + rpc, c.model);
    const HostRun run = RunHost({"check", "--geometry", document.string()});
    EXPECT_EQ(run.out.find('\033'), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << run.err;
    for (const std::string& line : c.lines) EXPECT_THAT(run.out, HasSubstr(line));
  }
}

}  // namespace
