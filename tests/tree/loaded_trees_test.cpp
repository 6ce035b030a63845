// The trees the plug-in loads against the member lists' marks: a member marked never filled holds
// nothing, and every other text, record, cell and array is there (but the attitude form the
// document does not use). A mark that says the wrong thing, or an importer that stops filling a
// member, fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/plugin_loader/scene_road.h"
#include "tests/support/document_folders.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_walk.h"

namespace {

// What of a loaded tree disagrees with the marks.
std::vector<std::string> MarkFaults(const DimData& tree) {
  const auto* attitudes = *tree.geometry->attitudes;
  const std::string unusedForm =
      attitudes->polynomials == nullptr ? "tree.geometry.attitudes.polynomials" : "tree.geometry.attitudes.list";
  std::vector<std::string> faults;
  for (const WalkedMember& member : WalkTree(tree)) {
    if (member.neverFilled && !member.empty)
      faults.push_back(member.path + " is marked never filled but holds a value");
    if (!member.neverFilled && member.pointer && member.empty && member.path != unusedForm) {
      faults.push_back(member.path + " is left null");
    }
  }
  return faults;
}

void ExpectMarksHold(const std::filesystem::path& image) {
  SCOPED_TRACE(image.string());
  const SceneRoad road = RunSceneRoad(BuildPlugin().Exports(), SceneNames(image), RoadEnd::kHandle);
  ASSERT_NE(road.MetaData(), nullptr);
  ASSERT_NE(road.MetaData()->dimData, nullptr);
  EXPECT_EQ(MarkFaults(*road.MetaData()->dimData), std::vector<std::string>{});
}

TEST(LoadedTrees, SamplesHoldToTheMarks) {
  for (const char* sensor : {"phr", "pneo"}) ExpectMarksHold(SampleImage(sensor));
}

// The real Pleiades Neo documents do not load (no look angles), so only the Pleiades ones are here.
TEST(LoadedTrees, RealDocumentsHoldToTheMarks) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const std::filesystem::path& document : RealDocuments("phr")) {
    const TempFolder folder;
    std::filesystem::create_symlink(document, folder.Path() / "scene.xml");
    ExpectMarksHold(folder.Write("scene.tif", ""));
  }
}

}  // namespace
