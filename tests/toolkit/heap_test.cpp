// The host heap: zero-filled blocks, accounting, refusal of overflowing requests, injected
// failures, and the stop on a bad free.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "host/toolkit/toolkit_testing.h"

namespace {

TEST(HostHeap, GivesZeroFilledBlocksAndAccountsForThem) {
  const ZkHeapStats before = zkmsc_test_HeapStats();
  auto* block = static_cast<unsigned char*>(zkmsc_HeapCalloc(10, 7));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(zkmsc_test_BlockSize(block), 70u);

  const ZkHeapStats during = zkmsc_test_HeapStats();
  EXPECT_EQ(during.liveBlocks, before.liveBlocks + 1);
  EXPECT_EQ(during.allocations, before.allocations + 1);
  EXPECT_EQ(during.liveBytes, before.liveBytes + 70);
  EXPECT_GE(during.peakBytes, during.liveBytes);

  zkmsc_HeapFree(block);
  const ZkHeapStats after = zkmsc_test_HeapStats();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(after.frees, before.frees + 1);
  EXPECT_EQ(after.liveBytes, before.liveBytes);
  EXPECT_EQ(zkmsc_test_BlockSize(block), 0u);
  zkmsc_HeapFree(nullptr);
  EXPECT_EQ(zkmsc_test_HeapStats().frees, after.frees);
}

TEST(HostHeap, ZeroSizedRequestsGiveDistinctBlocks) {
  void* a = zkmsc_HeapCalloc(0, 8);
  void* b = zkmsc_HeapCalloc(8, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  zkmsc_HeapFree(a);
  zkmsc_HeapFree(b);
}

TEST(HostHeap, RefusesOverflowingRequests) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  const ZkHeapStats before = zkmsc_test_HeapStats();
  EXPECT_EQ(zkmsc_HeapCalloc(kMax, 2), nullptr);
  EXPECT_EQ(zkmsc_HeapCalloc(kMax / 4 + 1, 4), nullptr);
  const ZkHeapStats after = zkmsc_test_HeapStats();
  EXPECT_EQ(after.failedAllocations, before.failedAllocations + 2);
  EXPECT_EQ(after.allocations, before.allocations);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

TEST(HostHeap, InjectedFailureHitsExactlyTheNthAllocationOnce) {
  zkmsc_test_FailAllocation(3);
  void* first = zkmsc_HeapCalloc(1, 4);
  void* second = zkmsc_HeapCalloc(1, 4);
  const int64_t failedBefore = zkmsc_test_HeapStats().failedAllocations;
  void* third = zkmsc_HeapCalloc(1, 4);
  void* fourth = zkmsc_HeapCalloc(1, 4);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(zkmsc_test_HeapStats().failedAllocations, failedBefore + 1);
  for (void* block : {first, second, fourth}) zkmsc_HeapFree(block);

  zkmsc_test_FailAllocation(1);
  zkmsc_test_FailAllocation(0);
  void* afterOff = zkmsc_HeapCalloc(1, 1);
  EXPECT_NE(afterOff, nullptr);
  zkmsc_HeapFree(afterOff);
}

TEST(HostHeapDeathTest, DoubleFreeAndForeignPointerAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* block = zkmsc_HeapCalloc(1, 16);
        zkmsc_HeapFree(block);
        zkmsc_HeapFree(block);
      },
      "not a live block");
  int local = 0;
  EXPECT_DEATH(zkmsc_HeapFree(&local), "not a live block");
}

}  // namespace
