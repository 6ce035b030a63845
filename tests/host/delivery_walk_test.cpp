// The walk of a delivery (delivery_tree.h) as check and info meet it: each scene once however the
// operands overlap; a copy of a product document beside it reported as a duplicate, the original
// keeping its tiles and components.
#include <gtest/gtest.h>

#include <set>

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
  const HostRun whole = RunHost({"check", tree_.root.string()});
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
    std::vector<std::string> arguments = {"check"};
    for (const fs::path& operand : c.operands) arguments.push_back(operand.string());
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(SummaryOf(run), c.summary.empty() ? all : c.summary);
    // info: one line for each, under the first name given.
    arguments[0] = "--json";
    arguments.insert(arguments.begin(), "info");
    const std::vector<Json> lines = JsonLines(RunHost(arguments).out);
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

    const HostRun check = RunHost({"check", "--verbose", tree_.root.string()});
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

TEST(RealDelivery, ACopyOfARealDocumentIsADuplicate) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  const DeliveryTree tree = MakeDeliveryTree(folder, PLEIADES_SIMULATOR);
  const fs::path copy = tree.loading.parent_path() / (tree.loading.stem().string() + " (1).XML");
  fs::copy_file(tree.loading, copy);
  const HostRun check = RunHost({"check", tree.root.string()});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_TRUE(Contains(check.out, "duplicate  " + copy.string() + ": names the same tiles as " +
                                      tree.loading.filename().string() + "\n"))
      << check.out;
  EXPECT_TRUE(SummaryOf(check).starts_with(std::to_string(tree.scenes.size()) + " scenes: ")) << check.out;
  const std::vector<Json> lines =
      JsonLines(RunHost({"info", "--json", tree.tiles.at(tree.loading).front().string()}).out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("document"), tree.loading.string());
  EXPECT_EQ(lines[0].at("status"), "loaded");
}

}  // namespace
