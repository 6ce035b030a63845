// pleiades-host info on the samples and on real deliveries (--dimap): the summary, the JSON checked
// against the documents read apart from the plug-in, failures with their report chains and status 1,
// and the temporary folders of --dimap gone afterwards on every path.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "document_facts.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;

// The JSON of one scene against its document, and the generic parameters against the tree.
void ExpectSceneJson(const Json& scene, const DocumentFacts& facts) {
  // Shared by the sample and the real-delivery tests. An ASSERT in here returns from this helper
  // only, so the calling test goes on with its next check.
  EXPECT_EQ(scene.at("status"), "loaded");
  EXPECT_EQ(scene.at("kind"), "scene");
  EXPECT_FALSE(scene.contains("error"));
  EXPECT_EQ(scene.at("valid"), true);
  // at() throws on a missing member, so a dropped key fails the test as an exception instead of
  // being compared as null.
  const Json& tree = scene.at("tree");
  EXPECT_EQ(tree.at("metadataId").at("profile"), facts.profile);
  EXPECT_EQ(tree.at("rasterDimensions").at("nCols"), facts.columns);
  EXPECT_EQ(tree.at("rasterDimensions").at("nRows"), facts.rows);
  EXPECT_EQ(tree.at("rasterDimensions").at("nBands"), facts.bands);

  const Json& frame = tree.at("frameVertices");  // a cell: the record it holds
  // Both the stored count and the array length must match before the loop, because operator[] on a
  // const Json does not check its range.
  ASSERT_EQ(frame.at("count"), facts.footprint.size());
  ASSERT_EQ(frame.at("vertices").size(), facts.footprint.size());
  for (size_t i = 0; i < facts.footprint.size(); ++i) {
    const Json& v = frame.at("vertices")[i];
    // EXPECT_DOUBLE_EQ allows four units in the last place, so the JSON has to carry nearly all
    // digits of a double; a value rounded to six decimals would fail.
    EXPECT_DOUBLE_EQ(v.at("lon").get<double>(), facts.footprint[i].lon) << i;
    EXPECT_DOUBLE_EQ(v.at("lat").get<double>(), facts.footprint[i].lat) << i;
    EXPECT_DOUBLE_EQ(v.at("row").get<double>(), facts.footprint[i].row) << i;
    EXPECT_DOUBLE_EQ(v.at("col").get<double>(), facts.footprint[i].col) << i;
  }
  const Json& points = tree.at("geometry").at("ephemeris").at("points");
  EXPECT_EQ(points.at("count"), facts.ephemerisPoints);
  EXPECT_EQ(points.at("points").size(), static_cast<size_t>(facts.ephemerisPoints));

  // Members that no reader fills are written as null, not left out.
  EXPECT_TRUE(tree.at("coordRefSys").at("reservedGroupC").is_null());
  EXPECT_TRUE(tree.at("coordRefSys").at("projection").at("reservedGroupA").is_null());
  EXPECT_TRUE(tree.at("sources").at("items").at(0).at("frameVertices").is_null());
  const Json& attitudes = tree.at("geometry").at("attitudes");
  // Exactly one of the two attitude forms may be present. Polynomials with a null list compares
  // false with true and passes; both null, or both filled, compares equal and fails.
  EXPECT_NE(attitudes.at("polynomials").is_null(), attitudes.at("list").is_null());

  const Json& parameters = scene.at("genericParameters");
  EXPECT_EQ(parameters.at("columns"), facts.columns);
  EXPECT_EQ(parameters.at("rows"), facts.rows);
  // Guards the four corner reads below. A footprint may have more vertices than that, but only its
  // first four, in document order, are held against the corners.
  ASSERT_GE(facts.footprint.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(parameters.at("corners")[i].at("lon").get<double>(), facts.footprint[i].lon) << i;
    EXPECT_DOUBLE_EQ(parameters.at("corners")[i].at("lat").get<double>(), facts.footprint[i].lat) << i;
  }
  // The length counts the terminating zero too: a date of 20 characters must give 21.
  EXPECT_EQ(parameters.at("dateLength"), parameters.at("date").get<std::string>().size() + 1);
  EXPECT_EQ(parameters.at("lookAngleCoeffCount"), 7);
  EXPECT_EQ(parameters.at("lookAngleCoeffs").size(), 7u);
  EXPECT_EQ(parameters.at("pixelToFocalPlane").size(), 6u);
  EXPECT_EQ(parameters.at("matrix3x3").size(), 9u);
  EXPECT_EQ(parameters.at("presetValues").size(), 3u);
  // Asserted, with the array length after it, because the checks below read samples 100 and 200
  // directly.
  ASSERT_EQ(parameters.at("sampleCount"), 201);
  const Json& samples = parameters.at("samples");
  ASSERT_EQ(samples.size(), 201u);
  const double linePeriod = tree.at("geometry").at("sensorModel").at("timeStamp").at("linePeriod").get<double>();
  EXPECT_DOUBLE_EQ(parameters.at("linePeriod").get<double>(), linePeriod);
  // The samples reach beyond the image at both ends, from two line periods before time zero to
  // rows + 1 periods after it. With 1000 rows and a period of 0.0001, the first is at -0.0002 and
  // the last at 0.1001.
  EXPECT_DOUBLE_EQ(samples[0].at("relTime").get<double>(), -2.0 * linePeriod);
  EXPECT_NEAR(samples[200].at("relTime").get<double>(), linePeriod * (facts.rows + 1.0), 1e-9);
  // A sample from the middle stands for the inner ones. JSON has no NaN or infinity, so a member
  // that is a number here is also finite.
  for (const char* member : {"posX", "posY", "posZ", "velX", "velY", "velZ", "angle1", "angle2", "angle3"}) {
    EXPECT_TRUE(samples[100].at(member).is_number()) << member;
  }
}

// Both samples go through one run, so this also checks that the lines come out in the order of the
// arguments.
TEST(HostInfo, SamplesMatchTheirDocuments) {
  const std::filesystem::path phr = SampleImage("phr");
  const std::filesystem::path pneo = SampleImage("pneo");
  const HostRun run = RunHost({"info", "--json", phr.string(), pneo.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<Json> scenes = JsonLines(run.out);
  ASSERT_EQ(scenes.size(), 2u);
  ExpectSceneJson(scenes[0], ReadDocumentFacts(SampleDocument("phr")));
  ExpectSceneJson(scenes[1], ReadDocumentFacts(SampleDocument("pneo")));
  EXPECT_EQ(scenes[0].at("path"), phr.string());
  EXPECT_EQ(scenes[0].at("document"), SampleDocument("phr").string());
  // Together with the either-or check in ExpectSceneJson, this settles which attitude form each
  // sensor has: polynomials for phr, a list for pneo.
  EXPECT_FALSE(scenes[0].at("tree").at("geometry").at("attitudes").at("polynomials").is_null());
  EXPECT_FALSE(scenes[1].at("tree").at("geometry").at("attitudes").at("list").is_null());
}

TEST(HostInfo, SummaryShowsEachSample) {
  for (const char* sensor : {"phr", "pneo"}) {
    const std::filesystem::path image = SampleImage(sensor);
    const DocumentFacts facts = ReadDocumentFacts(SampleDocument(sensor));
    const HostRun run = RunHost({"info", image.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // A run that succeeds must leave standard error empty, not merely exit with 0.
    EXPECT_TRUE(run.err.empty()) << run.err;
    // Each fragment is searched for on its own, so the order of the summary lines is not checked.
    // The padding after a label is part of the match, and a closing newline keeps a longer value
    // from passing.
    for (const std::string& expected :
         {image.string() + "\n", "support file       " + SampleDocument(sensor).string() + "\n",
          std::string("valid              yes\n"), "profile            " + facts.profile + "\n",
          std::to_string(facts.columns) + " columns x " + std::to_string(facts.rows) + " rows",
          std::string("samples            201\n"), std::string("first"), std::string("last")}) {
      EXPECT_NE(run.out.find(expected), std::string::npos) << sensor << ": " << expected << "\n" << run.out;
    }
  }
}

TEST(HostInfo, RealPleiadesDeliveriesThroughDimap) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::vector<std::filesystem::path> documents = RealDocuments("phr");
  // With an empty list the loop would check nothing and the test would pass.
  ASSERT_FALSE(documents.empty());
  for (const std::filesystem::path& document : documents) {
    SCOPED_TRACE(document.string());
    const HostRun json = RunHost({"info", "--dimap", "--json", document.string()});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const std::vector<Json> scenes = JsonLines(json.out);
    ASSERT_EQ(scenes.size(), 1u);
    ExpectSceneJson(scenes[0], ReadDocumentFacts(document));
    // With --dimap the argument is the document itself, so path and document hold the same string.
    EXPECT_EQ(scenes[0].at("path"), document.string());
    EXPECT_EQ(scenes[0].at("document"), document.string());

    // The user sees the real document, never the temporary name it was given.
    const HostRun text = RunHost({"info", "--dimap", document.string()});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    // The text is compared with the canonical path, symbolic links resolved, whereas the JSON
    // above must repeat the path as it was given.
    EXPECT_NE(text.out.find("support file       " + std::filesystem::canonical(document).string() + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("scene.xml"), std::string::npos) << text.out;
  }
}

// These documents pass the validity check and fail only in the load. The run must exit with 1 and
// still write its JSON line, with the error in place of the tree.
TEST(HostInfo, RealPleiadesNeoDeliveriesFailWithTheLoadersCause) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::vector<std::filesystem::path> documents = RealDocuments("pneo");
  ASSERT_FALSE(documents.empty());
  for (const std::filesystem::path& document : documents) {
    SCOPED_TRACE(document.string());
    const HostRun run = RunHost({"info", "--dimap", "--json", document.string()});
    EXPECT_EQ(run.exitStatus, 1);
    // Standard error must hold the whole chain, from the innermost cause to the outer messages, so
    // each part is looked for separately.
    EXPECT_NE(run.err.find("Look angle information not available!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Failed in loading Pleiades metadata."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Cannot load metadata"), std::string::npos) << run.err;
    const std::vector<Json> scenes = JsonLines(run.out);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].at("valid"), true);  // the profile is right; the load is what fails
    EXPECT_EQ(scenes[0].at("status"), "failed");
    const std::string error = scenes[0].at("error");
    // The error is a text of several lines: the host's own sentence first, then the outermost
    // report after "error: ", then deeper ones after "caused by: ".
    EXPECT_NE(error.find("the plug-in could not load its metadata\nerror: ExtractSensorMetaData"), std::string::npos)
        << error;
    EXPECT_NE(error.find("\ncaused by: LoadDIMDataIntoMetaData"), std::string::npos) << error;
    // The cause the loader printed ends the error and stands alone beside it.
    EXPECT_TRUE(error.ends_with("): Cannot load metadata: Look angle information not available!")) << error;
    // value() gives an empty string when the key is absent, so a missing cause shows up as a
    // failed comparison with the scene printed, not as an exception.
    EXPECT_EQ(scenes[0].value("cause", ""), "Look angle information not available!") << scenes[0];
    ASSERT_EQ(scenes[0].at("messages").size(), 1u);
    EXPECT_NE(scenes[0].at("messages")[0].get<std::string>().find("Look angle information not available!"),
              std::string::npos);
    // After a failed load both members stay in the line as null, so a reader can look them up
    // whatever the status.
    EXPECT_TRUE(scenes[0].at("tree").is_null());
    EXPECT_TRUE(scenes[0].at("genericParameters").is_null());

    // The text says after "valid yes" (and what the document says of the scene) that the load
    // failed, and why.
    const HostRun text = RunHost({"info", "--dimap", document.string()});
    EXPECT_EQ(text.exitStatus, 1);
    const size_t valid = text.out.find("  valid              yes\n");
    const size_t failed = text.out.find(
        "  status             failed: the plug-in could not load its metadata\n"
        "  cause              Look angle information not available!\n");
    // npos is the largest size_t, so the order check below would pass if the status text were
    // missing; this line rules that out. A missing "valid" line gives npos on the left and fails
    // there.
    EXPECT_NE(failed, std::string::npos) << text.out;
    EXPECT_LT(valid, failed) << text.out;
    // In text mode the host's sentence and the cause share one line of standard error, unlike the
    // chain in the JSON error.
    EXPECT_NE(text.err.find(": the plug-in could not load its metadata: Look angle information not available!\n"),
              std::string::npos)
        << text.err;
  }
}

// A path that does not exist is unreadable; an image without a document is invalid.
TEST(HostInfo, MissingImageMissingDocumentAndLoneImage) {
  // The same message is expected with and without --dimap. The path is the last argument in both
  // cases, which is why back() finds it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"info", "/nonexistent/scene.tif"},
        std::vector<std::string>{"info", "--dimap", "/nonexistent/DIM_X.XML"}}) {
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(arguments.back() + ": no such file or folder"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }

  const TempFolder folder;
  // An empty file is enough, since the run is expected to stop at the missing document beside it.
  const std::filesystem::path lonely = folder.Write("lonely.tif", "");
  const HostRun run = RunHost({"info", lonely.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(lonely.string() + ": no support file beside it"), std::string::npos) << run.err;
  // Unlike a path that does not exist, which leaves standard output empty, a lone image still gets
  // a summary.
  EXPECT_NE(run.out.find("valid              no\n"), std::string::npos) << run.out;
  // In JSON the nonexistent path gets a line of its own too, although the text form prints nothing
  // for it on standard output.
  const HostRun json = RunHost({"info", "--json", lonely.string(), "/nonexistent/scene.tif"});
  const std::vector<Json> lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("status"), "invalid");
  EXPECT_TRUE(lines[0].at("document").is_null());
  EXPECT_EQ(lines[1].at("status"), "unreadable");
  EXPECT_EQ(lines[1].at("error"), "no such file or folder");
}

// Hand-written documents the plug-in must refuse: another profile, and XML that does not parse.
struct RefusedDocument {
  // The common stem of the .xml and .tif files written for this case, and the label in failure
  // traces.
  const char* name;
  const char* content;
  // What the summary must say after "valid". It is separate from the load, which fails for every
  // entry: no_geometry has an accepted profile and is valid, yet has nothing more to load.
  bool valid;
};

// DimapLeavesNoTemporaryFolderOnAnyPath takes broken_xml by its index 1, so a new entry belongs at
// the end.
const RefusedDocument kRefused[] = {
    {"other_profile",
     "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
     "<METADATA_PROFILE>SPOT_SCENE</METADATA_PROFILE></Metadata_Identification></Dimap_Document>",
     false},
    {"broken_xml", "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification>", false},
    {"no_geometry",
     "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
     "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE></Metadata_Identification></Dimap_Document>",
     true},
};

TEST(HostInfo, RefusedDocumentsExitWithOneAndTheReportChain) {
  const TempFolder folder;
  for (const RefusedDocument& refused : kRefused) {
    SCOPED_TRACE(refused.name);
    // Document and image share a folder and a stem, which lets the host find the one from the
    // other. The differing names keep the three cases apart in the single folder.
    folder.Write(std::string(refused.name) + ".xml", refused.content);
    const std::filesystem::path image = folder.Write(std::string(refused.name) + ".tif", "");
    const HostRun run = RunHost({"info", image.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.out.find(std::string("valid              ") + (refused.valid ? "yes" : "no")), std::string::npos)
        << run.out;
    // The message is the same whether the document was judged valid or not; only the summary tells
    // the two apart.
    EXPECT_NE(run.err.find(image.string() + ": the plug-in could not load its metadata"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Failed in loading Pleiades metadata."), std::string::npos) << run.err;
  }
}

TEST(HostInfo, JsonKeepsOneLinePerSceneInOrderWhenOneFails) {
  // The path that fails stands between two good ones, so the run has to carry on after it, and one
  // failure is enough to make the exit status 1.
  const HostRun run =
      RunHost({"info", "--json", SampleImage("phr").string(), "/nonexistent/scene.tif", SampleImage("pneo").string()});
  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<Json> scenes = JsonLines(run.out);
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0].at("tree").at("metadataId").at("profile"), "PHR_SENSOR");
  // valid is false here, not null, even though there was no file to judge.
  EXPECT_EQ(scenes[1].at("valid"), false);
  EXPECT_EQ(scenes[1].at("path"), "/nonexistent/scene.tif");
  EXPECT_EQ(scenes[1].at("status"), "unreadable");
  EXPECT_TRUE(scenes[1].at("tree").is_null());
  EXPECT_TRUE(scenes[1].at("genericParameters").is_null());
  EXPECT_EQ(scenes[2].at("tree").at("metadataId").at("profile"), "PNEO_SENSOR");
}

TEST(HostInfo, DimapLeavesNoTemporaryFolderOnAnyPath) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  // Two folders, because the one given as TMPDIR must be empty after each run and the broken
  // document would otherwise count as a leftover.
  const TempFolder temporary;
  const TempFolder documents;
  const std::filesystem::path broken = documents.Write("DIM_BROKEN.XML", kRefused[1].content);
  const std::vector<std::vector<std::string>> runs = {
      {"info", "--dimap", RealDocuments("phr").front().string()},             // success
      {"info", "--dimap", "--json", RealDocuments("pneo").front().string()},  // the load fails
      {"info", "--dimap", broken.string()},                                   // not a document
      {"check", "--dimap", RealDocumentsFolder().string()},                   // many documents
      {"view", "--dimap", RealDocuments("phr").front().string()},
  };
  for (const auto& arguments : runs) {
    // The child gets a TMPDIR that nothing else in this test writes to, so whatever is found there
    // was left by a run.
    const HostRun run = RunHost(arguments, {"TMPDIR=" + temporary.Path().string()});
    // The list mixes loads that succeed with loads that fail, so the status is not fixed to a
    // single value.
    EXPECT_NE(run.exitStatus, 2) << arguments[0] << ": " << run.err;
    // Checked after each run. A leftover stays in the shared folder and fails the later runs as
    // well, so the first failure names the command that caused it.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path())) << arguments[0] << " " << arguments.back();
    // The loader's own message names the user's document, never the presented link.
    if (arguments.back() == broken.string()) {
      EXPECT_NE(run.err.find("malformed XML in DIMAP document " + broken.string()), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("pleiades-host-"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
