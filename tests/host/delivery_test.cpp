// pleiades-host on a delivery laid out as the ground segment ships it (delivery_tree.h): check counts
// only the product documents and names what it skipped; info on a tile loads the tile's scene; every
// JSON line says its path, document and status, a failed one its error and cause; a copy with tiles
// missing has incomplete scenes; many jobs print the same bytes in the same order as one.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "delivery_tree.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Counted(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A scene document the plug-in takes as valid but cannot load: no coordinate system. Its data
// files name one tile.
const char kIncompleteScene[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
    "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE><METADATA_SUBPROFILE>PRODUCT</METADATA_SUBPROFILE>"
    "</Metadata_Identification><Raster_Data><Data_Access><Data_Files><Data_File>"
    "<DATA_FILE_PATH href=\"IMG_INCOMPLETE_R1C1.JP2\"/></Data_File></Data_Files></Data_Access></Raster_Data>"
    "</Dimap_Document>";

class HostDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_DOCUMENTS();
    tree_ = MakeDeliveryTree(folder_, PLEIADES_SIMULATOR);
  }

  std::string SkippedSummary() const {
    return "; skipped " + Counted(tree_.rpcModels, "RPC model", "RPC models") + ", " +
           Counted(tree_.volumeIndexes, "volume index", "volume indexes") + ", " +
           Counted(tree_.lineage, "lineage document", "lineage documents") + ", " +
           Counted(tree_.lookUpTables, "look-up table", "look-up tables") + ", " +
           Counted(tree_.orthoProducts, "product without a sensor model", "products without a sensor model") + ", " +
           Counted(tree_.otherProfiles, "document of another profile", "documents of another profile");
  }

  TempFolder folder_;
  DeliveryTree tree_;
};

TEST_F(HostDelivery, CheckCountsOnlyTheProductDocuments) {
  const size_t scenes = tree_.scenes.size();
  // The whole road: the trimmed Pleiades Neo document is valid but does not load, and says why.
  const std::string failedLine = "failed     " + tree_.failing.string() +
                                 ": the plug-in could not load its metadata: Look angle information not available!\n";
  const HostRun run = RunHost({"check", tree_.root.string()});
  EXPECT_EQ(run.exitStatus, 1) << run.out;
  EXPECT_EQ(run.out,
            failedLine + std::to_string(scenes) + " scenes: " + std::to_string(scenes - 1) +
                " loaded, 1 failed (1: Look angle information not available!), 0 incomplete, 0 invalid, 0 unreadable" +
                SkippedSummary() + "\n");
  // The validity test alone calls every scene valid.
  const HostRun quick = RunHost({"check", "--quick", tree_.root.string()});
  EXPECT_EQ(quick.exitStatus, 0) << quick.out;
  EXPECT_EQ(quick.out, std::to_string(scenes) + " scenes: " + std::to_string(scenes) +
                           " valid, 0 invalid, 0 unreadable" + SkippedSummary() + "\n");

  // Verbose: each scene once by its document, each skipped file with what it is; never a tile, a mask,
  // a style sheet, a preview or an icon.
  const HostRun verbose = RunHost({"check", "--verbose", tree_.root.string()});
  for (const std::filesystem::path& scene : tree_.scenes) {
    EXPECT_TRUE(Contains(verbose.out, (scene == tree_.failing ? failedLine : "loaded     " + scene.string() + "\n")))
        << scene;
  }
  EXPECT_TRUE(Contains(verbose.out, "skipped    " + (tree_.root / "VOL_PHR.XML").string() + ": volume index\n"))
      << verbose.out;
  EXPECT_TRUE(Contains(verbose.out, "skipped    " + tree_.ortho.string() + ": no sensor model: PHR_ORTHO\n"))
      << verbose.out;
  EXPECT_TRUE(Contains(verbose.out, ": RPC model of " + tree_.loading.filename().string() + "\n")) << verbose.out;
  EXPECT_TRUE(Contains(verbose.out, ": another profile: S7_SENSOR\n")) << verbose.out;
  for (const char* never : {"_R1C1", ".GML", ".XSL", ".JPG", "INDEX.HTM"}) {
    EXPECT_FALSE(Contains(verbose.out, never)) << never << "\n" << verbose.out;
  }
  EXPECT_TRUE(Contains(verbose.out, std::to_string(scenes) + " scenes: ")) << verbose.out;

  // One scene that is not valid is named without --verbose and makes the status 1.
  const std::filesystem::path broken =
      folder_.Write((tree_.root / "IMG_PHR1A_P_008/DIM_PHR1A_P_BROKEN.XML").lexically_relative(folder_.Path()).string(),
                    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR"
                    "</METADATA_PROFILE></Metadata_Identification>");
  const HostRun invalid = RunHost({"check", tree_.root.string()});
  EXPECT_EQ(invalid.exitStatus, 1);
  EXPECT_EQ(invalid.out,
            "invalid    " + broken.string() + ": not a Pleiades or Pleiades Neo DIMAP document\n" + failedLine +
                std::to_string(scenes + 1) + " scenes: " + std::to_string(scenes - 1) +
                " loaded, 1 failed (1: Look angle information not available!), 0 incomplete, 1 invalid, 0 unreadable" +
                SkippedSummary() + "\n");
}

TEST_F(HostDelivery, InfoOnATileLoadsItsScene) {
  const std::filesystem::path tile = tree_.tiles.at(tree_.loading).back();
  const HostRun json = RunHost({"info", "--json", tile.string()});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const std::vector<Json> lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("path"), tile.string());
  EXPECT_EQ(lines[0].at("document"), tree_.loading.string());
  EXPECT_EQ(lines[0].at("status"), "loaded");
  EXPECT_EQ(lines[0].at("tree").at("metadataId").at("profile"), "PHR_SENSOR");
  EXPECT_EQ(lines[0].at("genericParameters").at("sampleCount"), 201);

  // The summary names the user's files, never the presented ones.
  const HostRun text = RunHost({"info", tile.string()});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, tile.string() + "\n")) << text.out;
  EXPECT_TRUE(Contains(text.out, "support file       " + std::filesystem::canonical(tree_.loading).string() + "\n"))
      << text.out;
  EXPECT_FALSE(Contains(text.out + text.err, "scene.xml")) << text.out << text.err;

  // Every tile of the simulated scene of four tiles is the same scene, and the scene comes once,
  // under the first name given, with or without its document.
  const std::filesystem::path simulated = tree_.scenes.back();
  ASSERT_EQ(tree_.tiles.at(simulated).size(), 4u);
  for (const bool withDocument : {false, true}) {
    SCOPED_TRACE(withDocument);
    std::vector<std::string> arguments = {"info", "--json", "--no-reserved"};
    for (const std::filesystem::path& each : tree_.tiles.at(simulated)) arguments.push_back(each.string());
    if (withDocument) arguments.push_back(simulated.string());
    const std::vector<Json> tiles = JsonLines(RunHost(arguments).out);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].at("path"), tree_.tiles.at(simulated).front().string());
    EXPECT_EQ(tiles[0].at("document"), simulated.string());
    EXPECT_EQ(tiles[0].at("status"), "loaded");
    EXPECT_FALSE(tiles[0].at("tree").at("metadataId").contains("reservedText"));
  }
}

TEST_F(HostDelivery, FailedSkippedAndLoadedLinesSayWhich) {
  // The refused Pleiades Neo scene, through its tile: failed, with the report chain and the loader's cause.
  const std::filesystem::path failingTile = tree_.tiles.at(tree_.failing).front();
  const HostRun failed = RunHost({"info", "--json", failingTile.string()});
  EXPECT_EQ(failed.exitStatus, 1);
  const std::vector<Json> failedLines = JsonLines(failed.out);
  ASSERT_EQ(failedLines.size(), 1u);
  EXPECT_EQ(failedLines[0].at("status"), "failed");
  EXPECT_EQ(failedLines[0].at("document"), tree_.failing.string());
  EXPECT_TRUE(Contains(failedLines[0].at("error"), "Failed in loading Pleiades metadata.")) << failedLines[0];
  EXPECT_TRUE(Contains(failedLines[0].at("messages").dump(), "Look angle information not available!"));
  // The cause the loader printed, alone and at the end of the error, after its "Cannot load metadata".
  EXPECT_EQ(failedLines[0].value("cause", ""), "Look angle information not available!") << failedLines[0];
  EXPECT_TRUE(failedLines[0].at("error").get<std::string>().ends_with(
      "): Cannot load metadata: Look angle information not available!"))
      << failedLines[0];

  // A scene whose loader names its document: the user's document, also inside the plug-in's messages.
  const std::filesystem::path incomplete =
      folder_.Write((tree_.root / "IMG_PHR1A_P_009/DIM_INCOMPLETE.XML").lexically_relative(folder_.Path()).string(),
                    kIncompleteScene);
  const std::filesystem::path incompleteTile = folder_.Write(
      (tree_.root / "IMG_PHR1A_P_009/IMG_INCOMPLETE_R1C1.JP2").lexically_relative(folder_.Path()).string(), "");
  const HostRun named = RunHost({"info", "--json", incompleteTile.string()});
  const std::vector<Json> namedLines = JsonLines(named.out);
  ASSERT_EQ(namedLines.size(), 1u);
  const std::string messages = namedLines[0].at("messages").dump();
  EXPECT_TRUE(Contains(messages, std::filesystem::canonical(incomplete).string())) << messages;
  EXPECT_FALSE(Contains(messages + named.err, "scene.xml")) << messages << named.err;

  // The ortho product's tile: skipped, with what it is; no scene, so status 1.
  const HostRun ortho = RunHost({"info", "--json", tree_.orthoTile.string()});
  EXPECT_EQ(ortho.exitStatus, 1);
  const std::vector<Json> orthoLines = JsonLines(ortho.out);
  ASSERT_EQ(orthoLines.size(), 1u);
  EXPECT_EQ(orthoLines[0].at("status"), "skipped");
  EXPECT_EQ(orthoLines[0].at("kind"), "noSensorModel");
  EXPECT_EQ(orthoLines[0].at("document"), tree_.ortho.string());
  EXPECT_TRUE(Contains(orthoLines[0].at("description"), "no sensor model")) << orthoLines[0];

  // The whole delivery: a line for every scene and skipped file, each standing alone.
  const HostRun all = RunHost({"info", "--json", tree_.root.string()});
  EXPECT_EQ(all.exitStatus, 1);  // two scenes do not load
  const std::vector<Json> lines = JsonLines(all.out);
  std::map<std::string, int> statuses;
  for (const Json& line : lines) {
    ++statuses[line.at("status")];
    EXPECT_TRUE(line.at("path").is_string());
    EXPECT_EQ(line.contains("error"), line.at("status") != "loaded" && line.at("status") != "skipped")
        << line.at("path");
  }
  const size_t skipped = tree_.rpcModels + tree_.volumeIndexes + tree_.lineage + tree_.lookUpTables +
                         tree_.orthoProducts + tree_.otherProfiles;
  EXPECT_EQ(statuses["skipped"], static_cast<int>(skipped));
  EXPECT_EQ(statuses["failed"], 2);  // the trimmed Pleiades Neo document and the incomplete one
  EXPECT_EQ(statuses["loaded"], static_cast<int>(tree_.scenes.size()) - 1);
}

// A copy of the delivery with tiles missing: check calls those scenes incomplete, counts them and
// exits with 1, --verbose lists each missing file, the JSON's files say which file is there (with
// its size) and which is not; info's status stays the road's, and --quick does not look.
TEST_F(HostDelivery, MissingTilesMakeAnIncompleteScene) {
  namespace fs = std::filesystem;
  const fs::path copy = folder_.Path() / "COPY_7249969101";
  fs::copy(tree_.root, copy, fs::copy_options::recursive);
  auto inCopy = [&](const fs::path& path) { return copy / path.lexically_relative(tree_.root); };
  const fs::path loading = inCopy(tree_.loading);
  const fs::path simulated = inCopy(tree_.scenes.back());
  const std::vector<fs::path>& loadingTiles = tree_.tiles.at(tree_.loading);
  const std::vector<fs::path>& simulatedTiles = tree_.tiles.at(tree_.scenes.back());
  ASSERT_EQ(simulatedTiles.size(), 4u);
  ASSERT_GE(loadingTiles.size(), 2u);
  const std::vector<fs::path> removed = {inCopy(loadingTiles.back()), inCopy(simulatedTiles[1]),
                                         inCopy(simulatedTiles[3])};
  for (const fs::path& tile : removed) ASSERT_TRUE(fs::remove(tile)) << tile;
  const fs::path kept = inCopy(simulatedTiles[0]);
  std::ofstream(kept) << "1234";

  const size_t scenes = tree_.scenes.size();
  const HostRun run = RunHost({"check", copy.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(Contains(run.out, "incomplete " + loading.string() + ": 1 of " +
                                    Counted(loadingTiles.size(), "tile", "tiles") + " missing\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "incomplete " + simulated.string() + ": 2 of 4 tiles missing\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, std::to_string(scenes) + " scenes: " + std::to_string(scenes - 3) +
                                    " loaded, 1 failed (1: Look angle information not available!), 2 incomplete, 0 "
                                    "invalid, 0 unreadable" +
                                    SkippedSummary() + "\n"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "missing tile")) << run.out;  // listed with --verbose only

  const HostRun verbose = RunHost({"check", "--verbose", copy.string()});
  size_t listed = 0;
  for (size_t at = verbose.out.find("  missing "); at != std::string::npos;
       at = verbose.out.find("  missing ", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, removed.size()) << verbose.out;
  for (const fs::path& tile : removed) {
    EXPECT_TRUE(Contains(verbose.out, "  missing tile " + tile.string() + ": no such file\n")) << verbose.out;
  }

  // The JSON: check says incomplete where info says loaded; the files are the same in both.
  std::map<std::string, Json> checked, informed;
  for (const Json& line : JsonLines(RunHost({"check", "--json", copy.string()}).out)) checked[line.at("path")] = line;
  for (const Json& line : JsonLines(RunHost({"info", "--json", copy.string()}).out)) informed[line.at("path")] = line;
  for (const fs::path& scene : {loading, simulated}) {
    SCOPED_TRACE(scene.string());
    EXPECT_EQ(checked.at(scene.string()).at("status"), "incomplete");
    EXPECT_EQ(informed.at(scene.string()).at("status"), "loaded");
    EXPECT_EQ(checked.at(scene.string()).at("files"), informed.at(scene.string()).at("files"));
  }
  std::map<std::string, Json> files;
  for (const fs::path& scene : {loading, simulated}) {
    for (const Json& file : checked.at(scene.string()).at("files")) files[file.at("path")] = file;
  }
  for (const fs::path& tile : removed) {
    const Json& file = files.at(tile.string());
    EXPECT_EQ(file.at("role"), "tile");
    EXPECT_EQ(file.at("present"), false);
    EXPECT_FALSE(file.contains("bytes"));
    EXPECT_EQ(file.at("reason"), "no such file");
  }
  EXPECT_EQ(files.at(kept.string()).at("present"), true);
  EXPECT_EQ(files.at(kept.string()).at("bytes"), 4);
  // The other scenes are complete: every file their documents name is there.
  for (const auto& [path, line] : checked) {
    if (line.at("status") != "loaded") continue;
    for (const Json& file : line.at("files")) EXPECT_EQ(file.at("present"), true) << path << ": " << file;
  }

  // The summary of info says it too.
  const HostRun text = RunHost({"info", simulated.string()});
  EXPECT_TRUE(Contains(text.out, ", 2 of 4 tiles missing\n")) << text.out;
  EXPECT_TRUE(Contains(text.out, "    missing tile " + removed[1].string() + ": no such file\n")) << text.out;

  // The validity test alone does not look at the files.
  EXPECT_EQ(RunHost({"check", "--quick", copy.string()}).exitStatus, 0);
}

TEST_F(HostDelivery, ManyJobsPrintWhatOneJobPrints) {
  for (const char* command : {"info", "check"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> options = {command};
    if (std::string(command) == "info") options.emplace_back("--json");
    std::vector<std::string> one = options;
    std::vector<std::string> many = options;
    one.insert(one.end(), {"--jobs", "1", tree_.root.string()});
    many.insert(many.end(), {"--jobs", "8", tree_.root.string()});
    const HostRun single = RunHost(one);
    const HostRun parallel = RunHost(many);
    EXPECT_EQ(parallel.exitStatus, single.exitStatus);
    EXPECT_EQ(parallel.out, single.out);
    EXPECT_EQ(parallel.err, single.err);
    EXPECT_FALSE(single.out.empty());
  }
}

}  // namespace
