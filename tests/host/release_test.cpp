// Everything the plug-in hands to the host goes back to the host heap when the program's owners
// end: the instance name, the support-file list, reports, the handle with its tree, the generic
// parameters with their date and arrays; on the successful road and on each failing one.
#include <gtest/gtest.h>

#include "host/plugin_loader/plugin_library.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/scene_target.h"
#include "tests/support/document_folders.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/plugin_under_test.h"

namespace {

struct RoadCase {
  const char* name;
  std::filesystem::path scene;
  bool dimapDocument;
  bool loads;
};

TEST(HostRelease, EveryRoadGivesBackAllItReceived) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const PluginLibrary& plugin = BuildPlugin();
  const std::vector<RoadCase> cases = {
      {"PHR sample", SampleImage("phr"), false, true},
      {"PNEO sample", SampleImage("pneo"), false, true},
      {"real PHR delivery", RealDocuments("phr").front(), true, true},
      {"real PNEO delivery, refused", RealDocuments("pneo").front(), true, false},
      {"no support file", "/nonexistent/scene.tif", false, false},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SceneTarget target(c.scene, c.dimapDocument ? std::optional(c.scene) : std::nullopt);
    for (RoadEnd end : {RoadEnd::kHandle, RoadEnd::kGenericParameters}) {
      const SceneNames names(target.Image());
      RunSceneRoad(plugin.Exports(), names, end);  // first use may fill lasting caches
      const HeapDelta heap;
      {
        const HostText instanceName = CallQueryDLLInstance(plugin.Exports());
        const SceneRoad road = RunSceneRoad(plugin.Exports(), names, end);
        EXPECT_NE(instanceName, nullptr);
        EXPECT_EQ(road.MetaData() != nullptr, c.loads);
        EXPECT_EQ(road.Parameters() != nullptr, c.loads && end == RoadEnd::kGenericParameters);
        EXPECT_GT(heap.LiveBlocks(), 0);  // the accounting sees what is held, the name at least
      }
      EXPECT_EQ(heap.LiveBlocks(), 0);
      EXPECT_GT(heap.Allocations(), 0);
    }
  }
}

}  // namespace
