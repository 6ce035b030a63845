// The plug-in loaded and unloaded a thousand times in one process, with a load of a real
// document in some of those lives: no crash, and the host heap back where it was (the sanitizer
// build and valgrind watch the process heap too).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host/toolkit/toolkit_testing.h"
#include "tests/robustness/road_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(PluginLifetime, AThousandLoadsAndUnloadsLeaveNothingBehind) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  folder.Copy(RealPhrDocument(), "scene.xml");
  const std::string image = (folder.Path() / "scene.tif").string();
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  for (int life = 0; life < 1000; ++life) {
    {
      const PluginLibrary plugin(PLEIADES_PLUGIN_PATH);
      ZkChar* name = nullptr;
      plugin.Exports().queryDLLInstance(&name);
      ASSERT_NE(name, nullptr) << "life " << life;
      zkmsc_HeapFree(name);
      if (life % 100 == 0) {
        const RoadOutcome outcome = RunWholeRoad(plugin.Exports(), image);
        ASSERT_TRUE(outcome.violations.empty()) << "life " << life << ":\n" << Describe(outcome);
        ASSERT_TRUE(outcome.extracted && outcome.parameters) << "life " << life << ":\n" << Describe(outcome);
      }
    }
    // Really unloaded, so that every life runs the document factory's construction and destruction.
    ASSERT_EQ(::dlopen(PLEIADES_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "life " << life;
  }
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
}

}  // namespace
