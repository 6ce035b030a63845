// The host heap: zero-filled blocks, accounting, refusal of overflowing requests, injected
// failures, and the stop on a bad free.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "host/toolkit/toolkit_testing.h"
#include "tests/support/heap_accounting.h"

namespace {

TEST(HostHeap, GivesZeroFilledBlocksAndAccountsForThem) {
  // The counters cover the whole process, so the tests compare differences from a snapshot, not
  // absolute values.
  const ZkHeapStats before = zkmsc_test_HeapStats();
  auto* block = static_cast<unsigned char*>(zkmsc_HeapCalloc(10, 7));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(block[i], 0) << i;
  // The size is the one asked for, 10 * 7 = 70, not rounded up to a size class.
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
  // The freed pointer serves only as a key to look up and is not read through; size 0 means that
  // no live block starts there.
  EXPECT_EQ(zkmsc_test_BlockSize(block), 0u);
  // Freeing null is allowed and is not counted as a free.
  zkmsc_HeapFree(nullptr);
  EXPECT_EQ(zkmsc_test_HeapStats().frees, after.frees);
}

// A product of zero is no failure: the caller gets a real block that must be freed, and null stays
// reserved for refusal.
TEST(HostHeap, ZeroSizedRequestsGiveDistinctBlocks) {
  void* a = zkmsc_HeapCalloc(0, 8);
  void* b = zkmsc_HeapCalloc(8, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  zkmsc_HeapFree(a);
  zkmsc_HeapFree(b);
}

// Another host's heap may give null for zero bytes; the tests make this one do so. Only requests of
// zero bytes change, and they are counted neither as blocks nor as refusals.
TEST(HostHeap, CanGiveNullForZeroBytesAsAHostHeapMay) {
  const ZkHeapStats before = zkmsc_test_HeapStats();
  {
    const NullForZeroBytes nullForZeroBytes;
    EXPECT_EQ(zkmsc_HeapCalloc(0, 8), nullptr);
    EXPECT_EQ(zkmsc_HeapCalloc(8, 0), nullptr);
    EXPECT_EQ(zkmsc_HeapCalloc(0, 0), nullptr);
    void* one = zkmsc_HeapCalloc(1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(zkmsc_test_BlockSize(one), 1u);
    zkmsc_HeapFree(one);
  }
  const ZkHeapStats during = zkmsc_test_HeapStats();
  EXPECT_EQ(during.allocations, before.allocations + 1);
  EXPECT_EQ(during.failedAllocations, before.failedAllocations);
  EXPECT_EQ(during.liveBlocks, before.liveBlocks);
  void* again = zkmsc_HeapCalloc(0, 8);
  EXPECT_NE(again, nullptr);
  zkmsc_HeapFree(again);
}

// Sizes at the edges of the heap's size classes and past its largest, each taken, dirtied and given
// back, then taken again: a block used before comes back zero-filled, with its own size, and the
// accounting sees each block once.
TEST(HostHeap, BlocksOfEverySizeComeBackZeroFilledAfterReuse) {
  for (const size_t size : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{256}, size_t{257}, size_t{320},
                            size_t{4096}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{100000}}) {
    SCOPED_TRACE(size);
    const ZkHeapStats before = zkmsc_test_HeapStats();
    auto* first = static_cast<unsigned char*>(zkmsc_HeapCalloc(1, size));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    // The fill has no zero byte, so any byte left over from the first use is counted in dirty
    // below.
    for (size_t i = 0; i < size; ++i) first[i] = 0xA5;
    zkmsc_HeapFree(first);
    // Same product with the arguments swapped. Nothing here demands that the heap hand out the
    // same address again, only that the block is zero-filled whether reused or new.
    auto* second = static_cast<unsigned char*>(zkmsc_HeapCalloc(size, 1));
    ASSERT_NE(second, nullptr);
    size_t dirty = 0;
    for (size_t i = 0; i < size; ++i) dirty += second[i] != 0 ? 1 : 0;
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(zkmsc_test_BlockSize(second), size);
    // Only the start of a block has a size. For sizes above 16 this address lies inside the block,
    // for the smaller ones at or past its end.
    EXPECT_EQ(zkmsc_test_BlockSize(second + 16), 0u);
    const ZkHeapStats during = zkmsc_test_HeapStats();
    EXPECT_EQ(during.liveBlocks, before.liveBlocks + 1);
    EXPECT_EQ(during.liveBytes, before.liveBytes + size);
    EXPECT_GE(during.peakBytes, before.liveBytes + size);
    zkmsc_HeapFree(second);
    const ZkHeapStats after = zkmsc_test_HeapStats();
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_EQ(after.allocations, before.allocations + 2);
    EXPECT_EQ(after.frees, before.frees + 2);
  }
}

TEST(HostHeap, RefusesOverflowingRequests) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  const ZkHeapStats before = zkmsc_test_HeapStats();
  // Unchecked, kMax * 2 would wrap to kMax - 1, still huge. The next request is the harder one:
  // (kMax / 4 + 1) * 4 wraps to exactly 0 and would pass for a zero-sized request, which the heap
  // grants.
  EXPECT_EQ(zkmsc_HeapCalloc(kMax, 2), nullptr);
  EXPECT_EQ(zkmsc_HeapCalloc(kMax / 4 + 1, 4), nullptr);
  const ZkHeapStats after = zkmsc_test_HeapStats();
  // A refused request counts as a failed allocation and not as an allocation.
  EXPECT_EQ(after.failedAllocations, before.failedAllocations + 2);
  EXPECT_EQ(after.allocations, before.allocations);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

TEST(HostHeap, InjectedFailureHitsExactlyTheNthAllocationOnce) {
  zkmsc_test_FailAllocation(3);
  void* first = zkmsc_HeapCalloc(1, 4);
  void* second = zkmsc_HeapCalloc(1, 4);
  // Read after two allocations have passed, so the difference below belongs to the third alone.
  const int64_t failedBefore = zkmsc_test_HeapStats().failedAllocations;
  void* third = zkmsc_HeapCalloc(1, 4);
  void* fourth = zkmsc_HeapCalloc(1, 4);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(zkmsc_test_HeapStats().failedAllocations, failedBefore + 1);
  for (void* block : {first, second, fourth}) zkmsc_HeapFree(block);

  // Arming with 0 cancels the failure armed just before, so the next allocation succeeds.
  zkmsc_test_FailAllocation(1);
  zkmsc_test_FailAllocation(0);
  void* afterOff = zkmsc_HeapCalloc(1, 1);
  EXPECT_NE(afterOff, nullptr);
  zkmsc_HeapFree(afterOff);
}

// Many blocks at once grow the registry's tables, and giving back every other one leaves tombstones
// that later blocks reuse: every block keeps its own size, and the counts stay exact throughout.
TEST(HostHeap, ManyLiveBlocksKeepTheirSizesThroughGrowthAndReuse) {
  const ZkHeapStats before = zkmsc_test_HeapStats();
  std::vector<void*> blocks;
  // Sizes run from 3 to 97 * 3 = 291 bytes and repeat every 97 blocks, so neighbours differ and a
  // mixed-up registry entry shows as a wrong size.
  for (size_t i = 0; i < 20000; ++i) blocks.push_back(zkmsc_HeapCalloc(i % 97 + 1, 3));
  size_t bytes = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_NE(blocks[i], nullptr);
    ASSERT_EQ(zkmsc_test_BlockSize(blocks[i]), (i % 97 + 1) * 3) << i;
    bytes += (i % 97 + 1) * 3;
  }
  EXPECT_EQ(zkmsc_test_HeapStats().liveBytes, before.liveBytes + bytes);
  EXPECT_GE(zkmsc_test_HeapStats().peakBytes, before.liveBytes + bytes);
  // Each even block is swapped for one of 5 bytes, with bytes following along. The old size is
  // worked out again from the index, since the registry forgets it on the free.
  for (size_t i = 0; i < blocks.size(); i += 2) {
    zkmsc_HeapFree(blocks[i]);
    bytes -= (i % 97 + 1) * 3;
    EXPECT_EQ(zkmsc_test_BlockSize(blocks[i]), 0u);
    blocks[i] = zkmsc_HeapCalloc(1, 5);
    ASSERT_NE(blocks[i], nullptr);
    bytes += 5;
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(zkmsc_test_BlockSize(blocks[i]), i % 2 == 0 ? 5u : (i % 97 + 1) * 3) << i;
  }
  const ZkHeapStats during = zkmsc_test_HeapStats();
  EXPECT_EQ(during.liveBlocks, before.liveBlocks + 20000);
  EXPECT_EQ(during.liveBytes, before.liveBytes + bytes);
  // 20000 first blocks and 10000 replacements make 30000 allocations. The 10000 frees so far
  // become 30000 once the last 20000 blocks are given back.
  EXPECT_EQ(during.allocations, before.allocations + 30000);
  EXPECT_EQ(during.frees, before.frees + 10000);
  for (void* block : blocks) zkmsc_HeapFree(block);
  const ZkHeapStats after = zkmsc_test_HeapStats();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(after.liveBytes, before.liveBytes);
  EXPECT_EQ(after.frees, before.frees + 30000);
}

// Blocks made on one thread and given back on another, by several threads at once: the accounting
// ends where it began, and every allocation and free is counted once.
TEST(HostHeap, ThreadsSharingBlocksKeepTheAccountingExact) {
  constexpr int kThreads = 8;
  constexpr int kBlocks = 2000;
  const ZkHeapStats before = zkmsc_test_HeapStats();
  std::vector<std::vector<void*>> made(kThreads);
  std::vector<std::thread> makers;
  makers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // The outer vector has its full length before the threads start and each maker appends only to
    // its own inner vector, so the test needs no lock and the heap is the only thing contended.
    makers.emplace_back([&made, t] {
      for (int i = 0; i < kBlocks; ++i) {
        void* scratch = zkmsc_HeapCalloc(2, 8);
        // Sizes run from 0 to 12, so zero-sized blocks cross threads too.
        made[static_cast<size_t>(t)].push_back(zkmsc_HeapCalloc(1, static_cast<size_t>(i % 13)));
        zkmsc_HeapFree(scratch);
      }
    });
  }
  // All makers must be done before a releaser reads a vector that another thread filled.
  for (std::thread& maker : makers) maker.join();
  std::vector<std::thread> releasers;
  releasers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    releasers.emplace_back([&made, t] {
      // Releaser t frees the blocks of maker t + 1, and the last one wraps round to maker 0, so
      // each vector is freed once and by a different releaser index.
      for (void* block : made[static_cast<size_t>((t + 1) % kThreads)]) zkmsc_HeapFree(block);
    });
  }
  for (std::thread& releaser : releasers) releaser.join();
  const ZkHeapStats after = zkmsc_test_HeapStats();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(after.liveBytes, before.liveBytes);
  // Each round makes a scratch block and a kept one: 2 * 8 * 2000 = 32000 allocations, and as many
  // frees.
  EXPECT_EQ(after.allocations, before.allocations + 2 * kThreads * kBlocks);
  EXPECT_EQ(after.frees, before.frees + 2 * kThreads * kBlocks);
  EXPECT_EQ(after.failedAllocations, before.failedAllocations);
}

TEST(HostHeapDeathTest, DoubleFreeAndForeignPointerAbort) {
  // This style runs the test binary afresh for each death check instead of going on in a bare
  // fork, which is unreliable once a process has had threads.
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
  // A pointer inside a live block is not the block, whatever its size, aligned or not.
  for (const size_t size : {size_t{64}, size_t{1000}, size_t{100000}}) {
    // The offsets cover an aligned step, a misaligned one and a spot near the end. For size 1000
    // the last is 984, which is not a multiple of 16; for 64 it is 48, which is.
    for (const size_t into : {size_t{16}, size_t{8}, size - 16}) {
      EXPECT_DEATH(
          {
            auto* block = static_cast<char*>(zkmsc_HeapCalloc(1, size));
            zkmsc_HeapFree(block + into);
          },
          "not a live block")
          << size << " + " << into;
    }
  }
}

}  // namespace
