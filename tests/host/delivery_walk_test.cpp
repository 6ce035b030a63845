// The walk of a delivery (delivery_tree.h) as check and info meet it: each scene once however the
// operands overlap; a copy of a product document beside it reported as a duplicate, the original
// keeping its tiles and components; links to folders named, or followed without looping; a file
// named that is no scene said to be what it is; products without a sensor model named alike; on a
// terminal, a progress bar that counts scenes and info's closing summary, and not a byte more on
// standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "delivery_tree.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The last line of check: its summary.
std::string SummaryOf(const HostRun& run) {
  const size_t end = run.out.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = run.out.rfind('\n', end);
  return run.out.substr(start == std::string::npos ? 0 : start + 1,
                        end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// The JSON line of info --json whose path is path.
const Json* LineOf(const std::vector<Json>& lines, const fs::path& path) {
  for (const Json& line : lines) {
    if (line.at("path") == path.string()) return &line;
  }
  return nullptr;
}

constexpr size_t kScenes = 3;

class SimulatedDelivery : public ::testing::Test {
 protected:
  void SetUp() override { tree_ = MakeSimulatedDeliveryTree(folder_, PLEIADES_SIMULATOR, kScenes); }

  const fs::path& Scene(size_t i) const { return tree_.scenes.at(i); }
  const fs::path& Tile(size_t scene, size_t tile) const { return tree_.tiles.at(Scene(scene)).at(tile); }

  TempFolder folder_;
  DeliveryTree tree_;
};

TEST_F(SimulatedDelivery, OverlappingOperandsGiveEachSceneOnce) {
  const fs::path product = Scene(0).parent_path();
  const fs::path link = folder_.Path() / "DIM_LINKED.XML";
  fs::create_symlink(Scene(1), link);
  const HostRun whole = RunHost({"check", "--quick", tree_.root.string()});
  ASSERT_EQ(whole.exitStatus, 0) << whole.out << whole.err;
  const std::string all = SummaryOf(whole);
  ASSERT_TRUE(all.starts_with(std::to_string(kScenes) + " scenes: " + std::to_string(kScenes) + " valid")) << all;

  const struct {
    const char* what;
    std::vector<fs::path> operands;
    std::string summary;  // "" for the whole tree's
  } kCases[] = {
      {"the tree twice", {tree_.root, tree_.root}, ""},
      {"the tree, then a folder in it", {tree_.root, product}, ""},
      {"a folder, then the tree around it", {product, tree_.root}, ""},
      {"the tree by another spelling", {tree_.root, tree_.root / "IMG_PNEO3_P_001" / ".." / "."}, ""},
      {"a document and its tiles", {Scene(0), Tile(0, 0), Tile(0, 1)}, "1 scene: 1 valid, 0 invalid, 0 unreadable"},
      {"two tiles, then their document",
       {Tile(0, 2), Tile(0, 3), Scene(0)},
       "1 scene: 1 valid, 0 invalid, 0 unreadable"},
      {"a link to a document and the document", {link, Scene(1)}, "1 scene: 1 valid, 0 invalid, 0 unreadable"},
      {"two scenes, each twice",
       {Scene(0), Tile(1, 0), Scene(1), Tile(0, 1)},
       "2 scenes: 2 valid, 0 invalid, 0 unreadable"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"check", "--quick"};
    for (const fs::path& operand : c.operands) arguments.push_back(operand.string());
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(SummaryOf(run), c.summary.empty() ? all : c.summary);
    // info: one line for each, under the first name given.
    std::vector<std::string> info = {"info", "--json"};
    for (const fs::path& operand : c.operands) info.push_back(operand.string());
    const std::vector<Json> lines = JsonLines(RunHost(info).out);
    std::set<std::string> documents;
    for (const Json& line : lines) EXPECT_TRUE(documents.insert(line.at("document").dump()).second) << line.at("path");
    ASSERT_FALSE(lines.empty());
    if (!fs::is_directory(c.operands.front())) {
      EXPECT_EQ(lines.front().at("path"), c.operands.front().string());
    }
  }
}

TEST_F(SimulatedDelivery, ACopyBesideTheOriginalIsADuplicate) {
  const fs::path original = Scene(0);
  const fs::path product = original.parent_path();
  const std::string stem = original.stem().string();  // DIM_PNEO3_..._SIM1
  const struct {
    std::string copy;
    bool tilesThere;
  } kCases[] = {
      {stem + " (1).XML", true},  // the name a file manager gives, first in name order
      {"Copy of " + stem + ".XML", true},
      {"DIM_A.XML", true},  // shorter, but the tiles do not carry its name
      {stem + " (1).XML", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.copy + (c.tilesThere ? "" : ", no tile there"));
    const fs::path copy = product / c.copy;
    fs::copy_file(original, copy);
    if (!c.tilesThere) {
      for (const fs::path& tile : tree_.tiles.at(original)) fs::rename(tile, tile.string() + ".moved");
    }

    const HostRun check = RunHost({"check", "--quick", "--verbose", tree_.root.string()});
    const std::string duplicateLine =
        "duplicate  " + copy.string() + ": names the same tiles as " + original.filename().string() + "\n";
    const HostRun info = RunHost({"info", "--json", product.string()});
    const std::vector<Json> lines = JsonLines(info.out);
    const Json* copyLine = LineOf(lines, copy);
    const Json* originalLine = LineOf(lines, original);
    ASSERT_NE(copyLine, nullptr) << info.out;
    ASSERT_NE(originalLine, nullptr) << info.out;
    if (c.tilesThere) {
      EXPECT_EQ(check.exitStatus, 1);
      EXPECT_TRUE(Contains(check.out, duplicateLine)) << check.out;
      EXPECT_TRUE(
          Contains(SummaryOf(check), std::to_string(kScenes) + " valid, 0 invalid, 0 unreadable; 1 duplicate; "))
          << check.out;
      EXPECT_EQ(copyLine->at("status"), "duplicate");
      EXPECT_EQ(copyLine->at("duplicateOf"), original.string());
      EXPECT_TRUE(copyLine->at("tree").is_null());
      EXPECT_TRUE(Contains(info.err, copy.string() + ": a duplicate: it names the same tiles as ")) << info.err;
      EXPECT_EQ(originalLine->at("status"), "loaded");
      // The tiles and the RPC model stay with the original.
      const std::vector<Json> tile = JsonLines(RunHost({"info", "--json", Tile(0, 0).string()}).out);
      ASSERT_EQ(tile.size(), 1u);
      EXPECT_EQ(tile[0].at("document"), original.string());
      EXPECT_TRUE(Contains(check.out, ": RPC model of " + original.filename().string() + "\n")) << check.out;
    } else {
      // No tile for either to take: two scenes, as far as the walk can tell.
      EXPECT_FALSE(Contains(check.out, "duplicate")) << check.out;
      EXPECT_EQ(copyLine->at("status"), "loaded");
      EXPECT_EQ(originalLine->at("status"), "loaded");
      for (const fs::path& tile : tree_.tiles.at(original)) fs::rename(tile.string() + ".moved", tile);
    }
    fs::remove(copy);
  }
}

TEST_F(SimulatedDelivery, LinksToFoldersAreNamedOrFollowedOnce) {
  // Beside the tree: one more product, reached only through a link. In the tree: a link back to the
  // order (a loop), and a second link to a product of the tree.
  const TempFolder outside;
  const DeliveryTree other = MakeSimulatedDeliveryTree(outside, PLEIADES_SIMULATOR, 1);
  const fs::path extra = tree_.root / "EXTRA";
  const fs::path loop = Scene(0).parent_path() / "BACK_TO_ORDER";
  const fs::path again = tree_.root / "ZZ_AGAIN";
  fs::create_directory_symlink(other.scenes.front().parent_path(), extra);
  fs::create_directory_symlink(tree_.root, loop);
  fs::create_directory_symlink(Scene(1).parent_path(), again);

  const HostRun named = RunHost({"check", "--quick", "--verbose", tree_.root.string()});
  EXPECT_EQ(named.exitStatus, 0) << named.out;
  for (const fs::path& link : {extra, loop, again}) {
    EXPECT_TRUE(Contains(
        named.out, "skipped    " + link.string() + ": a link to a folder, not followed (--follow-links follows it)\n"))
        << named.out;
  }
  EXPECT_TRUE(SummaryOf(named).starts_with(std::to_string(kScenes) + " scenes: " + std::to_string(kScenes) + " valid"))
      << named.out;
  EXPECT_TRUE(Contains(SummaryOf(named), ", 3 links to folders")) << named.out;
  // Without --verbose only counted.
  EXPECT_FALSE(Contains(RunHost({"check", "--quick", tree_.root.string()}).out, "BACK_TO_ORDER"));

  const HostRun followed = RunHost({"check", "--quick", "--verbose", "--follow-links", tree_.root.string()});
  EXPECT_EQ(followed.exitStatus, 0) << followed.out;
  EXPECT_TRUE(Contains(followed.out, "valid      " + (extra / other.scenes.front().filename()).string() + "\n"))
      << followed.out;
  EXPECT_TRUE(Contains(followed.out,
                       "skipped    " + loop.string() + ": a link to a folder that holds it, not followed: a loop\n"))
      << followed.out;
  EXPECT_TRUE(Contains(followed.out,
                       "skipped    " + again.string() + ": a link to a folder walked already, not followed again\n"))
      << followed.out;
  EXPECT_TRUE(SummaryOf(followed).starts_with(std::to_string(kScenes + 1) + " scenes: " + std::to_string(kScenes + 1) +
                                              " valid"))
      << followed.out;

  // The linked folder named as well, before or after: still each scene once.
  for (const bool first : {true, false}) {
    std::vector<std::string> arguments = {"check", "--quick", "--follow-links", tree_.root.string()};
    arguments.insert(first ? arguments.begin() + 2 : arguments.end(), other.scenes.front().parent_path().string());
    EXPECT_TRUE(SummaryOf(RunHost(arguments)).starts_with(std::to_string(kScenes + 1) + " scenes: ")) << first;
  }

  // In JSON: kind folderLink, with what became of it.
  const std::vector<Json> lines = JsonLines(RunHost({"info", "--json", tree_.root.string()}).out);
  const Json* line = LineOf(lines, loop);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->at("status"), "skipped");
  EXPECT_EQ(line->at("kind"), "folderLink");
  EXPECT_TRUE(line->at("document").is_null());
}

// A file named that is neither an image nor a DIMAP document: not a scene, with what it is, by its
// bytes first and then by its name; never an image without a support file.
TEST_F(SimulatedDelivery, AFileNamedThatIsNoSceneSaysWhatItIs) {
  const fs::path product = Scene(0).parent_path();
  const std::string stem = Scene(0).stem().string().substr(4);  // past DIM_
  const struct {
    fs::path file;
    std::string content;  // "" keeps what the tree holds
    std::string what;
    const char* kind;
  } kCases[] = {
      // (A file named as an archive, .zip, .tar, .tar.gz, is a delivery read in place: archive_test.cpp.)
      {tree_.root / "INDEX.HTM", "", "HTML page", "otherFile"},
      {tree_.root / "LIBRARY/LOGO.JPG", "", "JPEG image", "otherFile"},
      {product / ("PREVIEW_" + stem + ".JPG"), "", "JPEG image", "otherFile"},
      {product / ("MASKS/CLD_" + stem + "_MSK.GML"), "", "GML document", "otherFile"},
      {product / "LIBRARY/STYLE.XSL", "", "XSL style sheet", "otherFile"},
      {tree_.root / "footprint.kmz", std::string("PK\x03\x04\x14\0\0\0", 8), "KMZ archive (zipped KML)", "otherFile"},
      {tree_.root / "ORDER.PDF", "%PDF-1.4\n", "PDF document", "otherFile"},
      {tree_.root / "zip named otherwise.bin", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "zip archive",
       "archive"},
      {tree_.root / "README", "Delivery notes\n", "text file", "otherFile"},
      {tree_.root / "nothing", "\x01\x02", "neither an image nor a DIMAP document", "otherFile"},
      {tree_.root / "EMPTY", std::string(), "empty file", "otherFile"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file.filename().string());
    if (!c.content.empty() || !fs::exists(c.file)) {
      folder_.Write(c.file.lexically_relative(folder_.Path()).string(), c.content);
    }
    const HostRun check = RunHost({"check", "--quick", "--verbose", c.file.string()});
    EXPECT_EQ(check.exitStatus, 1);  // no scene
    EXPECT_EQ(check.out, "skipped    " + c.file.string() + ": not a scene: " + c.what + "\n" +
                             "0 scenes: 0 valid, 0 invalid, 0 unreadable; skipped " +
                             (std::string(c.kind) == "archive" ? "1 archive" : "1 file that is no scene") + "\n");
    const std::vector<Json> lines = JsonLines(RunHost({"info", "--json", c.file.string()}).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("status"), "skipped");
    EXPECT_EQ(lines[0].at("kind"), c.kind);
    EXPECT_EQ(lines[0].at("description"), "not a scene: " + c.what);
  }

  // The commands of one scene say the same, once.
  const fs::path page = tree_.root / "INDEX.HTM";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"view", page.string()}, std::vector<std::string>{"locate", page.string(), "1", "1"}}) {
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(Contains(run.err, page.string() + ": not a scene: HTML page\n")) << arguments[0] << ": " << run.err;
  }

  // An image by its bytes alone is still an image, which the plug-in judges; one of another name
  // that has its own support file is a scene.
  const fs::path tiff = folder_.Write("SCENE.DAT", std::string("II*\0", 4));
  EXPECT_TRUE(Contains(RunHost({"check", "--quick", tiff.string()}).out,
                       "invalid    " + tiff.string() + ": no support file beside it, and no product document"));
  const fs::path sample = folder_.Copy(SampleDocument("phr"), "own/scene.xml");
  const fs::path odd = folder_.Write("own/scene.img", "");
  const HostRun own = RunHost({"check", "--quick", odd.string()});
  EXPECT_EQ(own.exitStatus, 0) << own.out;
  EXPECT_TRUE(fs::exists(sample));
}

// Ortho and projected products: both without a sensor model, named alike with their profile.
TEST_F(SimulatedDelivery, ProductsWithoutASensorModelAreNamedAlike) {
  const std::string identification =
      "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
      "<METADATA_PROFILE>{}</METADATA_PROFILE><METADATA_SUBPROFILE>PRODUCT</METADATA_SUBPROFILE>"
      "</Metadata_Identification><Raster_Data><Data_Access><Data_Files><Data_File>"
      "<DATA_FILE_PATH href=\"IMG_{}_R1C1.JP2\"/></Data_File></Data_Files></Data_Access></Raster_Data>"
      "</Dimap_Document>";
  auto document = [&](const std::string& profile) {
    std::string text = identification;
    text.replace(text.find("{}"), 2, profile);
    text.replace(text.find("{}"), 2, profile);
    const std::string folder = (tree_.root / ("IMG_" + profile)).lexically_relative(folder_.Path()).string();
    folder_.Write(folder + "/IMG_" + profile + "_R1C1.JP2", "");
    return folder_.Write(folder + "/DIM_" + profile + ".XML", text);
  };
  const fs::path projected = document("PHR_PROJECTED");
  const fs::path ortho = document("PNEO_ORTHO");
  const HostRun check = RunHost({"check", "--quick", "--verbose", tree_.root.string()});
  EXPECT_TRUE(Contains(check.out, "skipped    " + projected.string() + ": no sensor model: PHR_PROJECTED\n"))
      << check.out;
  EXPECT_TRUE(Contains(check.out, "skipped    " + ortho.string() + ": no sensor model: PNEO_ORTHO\n")) << check.out;
  EXPECT_TRUE(Contains(SummaryOf(check), ", 2 products without a sensor model")) << check.out;
  const fs::path tile = projected.parent_path() / "IMG_PHR_PROJECTED_R1C1.JP2";
  const std::vector<Json> lines = JsonLines(RunHost({"info", "--json", projected.string(), tile.string()}).out);
  ASSERT_EQ(lines.size(), 2u);
  for (const Json& line : lines) EXPECT_EQ(line.at("kind"), "noSensorModel");
  EXPECT_EQ(lines[1].at("description"), "an image of DIM_PHR_PROJECTED.XML, no sensor model: PHR_PROJECTED");
}

// pleiades-host with its standard error on a terminal (a pseudo-terminal read here), its standard
// output on a file.
struct TerminalRun {
  int exitStatus = -1;
  std::string out, terminal;
};

TerminalRun RunHostOnATerminal(const std::vector<std::string>& arguments) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  TerminalRun run;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        run.terminal.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        return;  // EIO once the child's end is closed
      }
    }
  });
  const CaptureFile out;
  {
    std::vector<std::string> argv = {PLEIADES_HOST_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child(argv, {}, out.Descriptor(), slave, master);
    close(slave);
    run.exitStatus = child.Wait();
  }
  reader.join();
  close(master);
  run.out = out.Contents();
  return run;
}

TEST_F(SimulatedDelivery, OnATerminalTheBarCountsScenesAndInfoSumsUp) {
  const std::string summary = std::to_string(kScenes) + " scenes: " + std::to_string(kScenes) +
                              " loaded, 0 failed, 0 invalid, 0 unreadable; skipped ";
  const std::string bar = "] " + std::to_string(kScenes) + "/" + std::to_string(kScenes) + " ";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"info", "--json", tree_.root.string()},
        std::vector<std::string>{"info", tree_.root.string()},
        std::vector<std::string>{"check", "--quick", tree_.root.string()}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const TerminalRun terminal = RunHostOnATerminal(arguments);
    const HostRun piped = RunHost(arguments);
    EXPECT_EQ(terminal.exitStatus, 0) << terminal.terminal;
    // Standard output is the same byte for byte; the terminal has the bar, counting scenes only.
    EXPECT_EQ(terminal.out, piped.out);
    EXPECT_TRUE(Contains(terminal.terminal, bar)) << terminal.terminal;
    EXPECT_FALSE(Contains(terminal.terminal, "/" + std::to_string(kScenes + 1) + " ")) << terminal.terminal;
    EXPECT_EQ(Contains(terminal.terminal, summary), arguments[0] == "info") << terminal.terminal;
    EXPECT_FALSE(Contains(piped.err, summary)) << piped.err;
  }
  // --summary asks for the line where standard error is no terminal; nothing else changes.
  const HostRun asked = RunHost({"info", "--json", "--summary", tree_.root.string()});
  EXPECT_EQ(asked.out, RunHost({"info", "--json", tree_.root.string()}).out);
  EXPECT_TRUE(asked.err.starts_with(summary)) << asked.err;
  EXPECT_EQ(asked.err.find('\n'), asked.err.size() - 1) << asked.err;
}

TEST(RealDelivery, ACopyOfARealDocumentIsADuplicate) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  const DeliveryTree tree = MakeDeliveryTree(folder, PLEIADES_SIMULATOR);
  const fs::path copy = tree.loading.parent_path() / (tree.loading.stem().string() + " (1).XML");
  fs::copy_file(tree.loading, copy);
  const HostRun check = RunHost({"check", "--quick", tree.root.string()});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_TRUE(Contains(check.out, "duplicate  " + copy.string() + ": names the same tiles as " +
                                      tree.loading.filename().string() + "\n"))
      << check.out;
  EXPECT_TRUE(SummaryOf(check).starts_with(std::to_string(tree.scenes.size()) + " scenes: ")) << check.out;
  // The order and a product folder of it: each scene once, also when the original is named again.
  const HostRun overlapping = RunHost({"check", "--quick", tree.root.string(), tree.loading.parent_path().string(),
                                       tree.loading.string(), tree.tiles.at(tree.loading).front().string()});
  EXPECT_EQ(SummaryOf(overlapping), SummaryOf(check));
  const std::vector<Json> lines =
      JsonLines(RunHost({"info", "--json", tree.tiles.at(tree.loading).front().string()}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("document"), tree.loading.string());
  EXPECT_EQ(lines[0].at("status"), "loaded");
}

}  // namespace
