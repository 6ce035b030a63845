// Makes each DIMAP library operation of the whole road throw in turn (root, factory and every
// getter), as a runtime error, as a standard exception that is not one, and as an exception of no
// standard type. Each time exactly one call of the road fails: the validity test says "not valid"
// and prints nothing, or a load prints its cause once and hands its caller one report.
#include <gtest/gtest.h>

#include <ostream>

#include "dimap/dimap_testing.h"
#include "tests/robustness/road_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

struct Thrown {
  const char* name;
  ZkDimapFailure failure;
  const char* printedCause;  // what the printed line of a failed load must say
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Thrown& thrown, std::ostream* out) { *out << thrown.name; }

std::string ThrownName(const testing::TestParamInfo<Thrown>& thrown) { return thrown.param.name; }

class LibraryThrows : public testing::TestWithParam<Thrown> {};

TEST_P(LibraryThrows, EveryOperationOfTheRoadThrowingInTurnEndsInOneClearFailure) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  folder.Copy(RealPhrDocument(), "scene.xml");
  const std::string image = (folder.Path() / "scene.tif").string();

  const int64_t operationsBefore = zkdimap_test_OperationCount();
  const RoadOutcome clean = RunWholeRoad(BuildPlugin().Exports(), image);
  ASSERT_TRUE(clean.violations.empty()) << Describe(clean);
  ASSERT_TRUE(clean.extracted && clean.parametersFromBareHandle) << Describe(clean);
  const int64_t operations = zkdimap_test_OperationCount() - operationsBefore;
  ASSERT_GT(operations, 20) << "root, factory and every getter, for the validity test and two loads";

  for (int64_t n = 1; n <= operations; ++n) {
    zkdimap_test_FailOperation(n, GetParam().failure);
    const RoadOutcome outcome = RunWholeRoad(BuildPlugin().Exports(), image, InjectedFault::kLibraryThrows);
    zkdimap_test_FailOperation(0, GetParam().failure);
    ASSERT_TRUE(outcome.violations.empty()) << "operation " << n << " of " << operations << " threw:\n"
                                            << Describe(outcome);
    const int failures = (outcome.valid == 0) + !outcome.extracted + !outcome.parametersFromBareHandle;
    ASSERT_EQ(failures, 1) << "operation " << n << " threw:\n" << Describe(outcome);
    if (outcome.valid == 0) {
      EXPECT_TRUE(outcome.printed.empty()) << "operation " << n << ": the validity test printed\n" << Describe(outcome);
    } else {
      ASSERT_EQ(outcome.printed.size(), 1u) << "operation " << n << " threw:\n" << Describe(outcome);
      EXPECT_NE(outcome.printed[0].find("LoadDIMDataIntoMetaData"), std::string::npos) << outcome.printed[0];
      EXPECT_NE(outcome.printed[0].find(GetParam().printedCause), std::string::npos) << outcome.printed[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LibraryThrows,
    testing::Values(Thrown{"RuntimeError", ZkDimapFailure::kRuntimeError, "injected DIMAP library failure"},
                    Thrown{"BadAlloc", ZkDimapFailure::kBadAlloc, "Unknown error whilst reading DIMAP Document"},
                    Thrown{"NonStandard", ZkDimapFailure::kNonStandard, "Unknown error whilst reading DIMAP Document"}),
    ThrownName);

}  // namespace
