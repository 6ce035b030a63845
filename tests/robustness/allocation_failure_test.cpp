// Refuses the K-th host-heap allocation of the whole road, for every K up to the number of
// allocations the road makes, and requires a clear answer each time: a report, or null where the
// export has no report, never a crash, and the host heap back where it was.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "host/toolkit/toolkit_testing.h"
#include "tests/robustness/road_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

struct Scene {
  const char* name;
  std::function<std::filesystem::path()> document;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

std::string SceneName(const testing::TestParamInfo<Scene>& scene) { return scene.param.name; }

class RefusedAllocation : public testing::TestWithParam<Scene> {};

TEST_P(RefusedAllocation, EveryAllocationOfTheRoadRefusedInTurnEndsInAClearAnswer) {
  SKIP_WITHOUT_REAL_DOCUMENT(GetParam().document());
  const TempFolder folder;
  folder.Copy(GetParam().document(), "scene.xml");
  const std::string image = (folder.Path() / "scene.tif").string();

  const int64_t allocationsBefore = zkmsc_test_HeapStats().allocations;
  const RoadOutcome clean = RunWholeRoad(BuildPlugin().Exports(), image);
  ASSERT_TRUE(clean.violations.empty()) << Describe(clean);
  const int64_t allocations = zkmsc_test_HeapStats().allocations - allocationsBefore;
  ASSERT_GT(allocations, 20) << "the road should allocate its tree, strings and record";

  for (int64_t k = 1; k <= allocations; ++k) {
    const int64_t refusedBefore = zkmsc_test_HeapStats().failedAllocations;
    zkmsc_test_FailAllocation(k);
    const RoadOutcome outcome = RunWholeRoad(BuildPlugin().Exports(), image, InjectedFault::kAllocationRefused);
    zkmsc_test_FailAllocation(0);
    ASSERT_EQ(zkmsc_test_HeapStats().failedAllocations - refusedBefore, 1) << "allocation " << k << " was not refused";
    ASSERT_TRUE(outcome.violations.empty()) << "allocation " << k << " of " << allocations << " refused:\n"
                                            << Describe(outcome);
    // A refusal inside a load is a failed load: its cause is printed and its caller told.
    if (!outcome.extracted && !outcome.extractReport.empty()) {
      ASSERT_FALSE(outcome.printed.empty()) << "allocation " << k;
    }
    // A tree that loaded holds every text the document holds: a refused copy fails the load instead.
    if (outcome.extracted) {
      ASSERT_EQ(outcome.emptyTexts, clean.emptyTexts) << "allocation " << k << " refused:\n" << Describe(outcome);
    }
    if (outcome.bareLoaded) {
      ASSERT_EQ(outcome.bareEmptyTexts, clean.bareEmptyTexts) << "allocation " << k << " refused:\n"
                                                              << Describe(outcome);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RefusedAllocation,
    testing::Values(Scene{"RealPhr", RealPhrDocument}, Scene{"PneoSample", PneoSample},
                    // Trimmed by its publisher: no look angles, so every load fails part-way.
                    Scene{"RealPneo",
                          [] { return RealDocument("pneo", "DIM_PNEO3_202111071029126_PAN_trimmed.XML"); }}),
    SceneName);

}  // namespace
