// The test hook makes the chosen library operation throw the chosen kind of failure, once.
#include <gtest/gtest.h>

#include <new>

#include "dimap/dimap_testing.h"
#include "tests/dimap/library_calls.h"
#include "tests/support/fixture_documents.h"

namespace {

// Arms the library's failure hook with a countdown and a kind of failure, then checks which later
// call throws it: a getter, the factory or a root node. The hook outlives each call, so every
// arming is used up or turned off before the next.
TEST(DimapFaultInjection, ChosenOperationThrowsOnceThenTheLibraryWorksOn) {
  TempFolder folder;
  const std::filesystem::path path = folder.Write("phr.xml", PhrFixture());
  const auto document = OpenAs(path, L"PHR_SENSOR");
  ASSERT_NE(document, nullptr);

  const int64_t before = zkdimap_test_OperationCount();
  // The countdown starts here: the dimensions call is the first operation and the time stamp call
  // the second.
  zkdimap_test_FailOperation(2, ZkDimapFailure::kRuntimeError);
  EXPECT_NO_THROW(document->RasterDimensionsGet());
  EXPECT_THROW(document->TimeStampGet(), std::runtime_error);
  EXPECT_NO_THROW(document->TimeStampGet());
  // The operation that failed is counted too.
  EXPECT_EQ(zkdimap_test_OperationCount() - before, 3);

  zkdimap_test_FailOperation(1, ZkDimapFailure::kBadAlloc);
  EXPECT_THROW(document->EphemerisPointsGet(), std::bad_alloc);
  zkdimap_test_FailOperation(1, ZkDimapFailure::kNonStandard);
  EXPECT_THROW(OpenAs(path, L"PHR_SENSOR"), ZkDimapInjectedFailure);
  zkdimap_test_FailOperation(1, ZkDimapFailure::kNonStandard);
  DimapRootNode root;
  EXPECT_THROW(root.Initialize(path.wstring()), ZkDimapInjectedFailure);

  zkdimap_test_FailOperation(1, ZkDimapFailure::kRuntimeError);
  zkdimap_test_FailOperation(0, ZkDimapFailure::kRuntimeError);  // turned off before it fires
  EXPECT_EQ(document->MetadataIdGet().ProfileGet(), L"PHR_SENSOR");
}

}  // namespace
