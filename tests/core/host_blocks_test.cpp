// Host-heap arrays: what the heap gives for a count of 0 is taken as it comes (a host heap may give
// null for zero bytes), and a refused block or a negative count of any other size still throws.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>

#include "core/host_blocks.h"
#include "tests/support/heap_accounting.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

struct Record {
  double values[3];
};

TEST(NewHostArray, TakesWhatTheHeapGivesForZeroAndThrowsOnlyForARefusal) {
  enum class Outcome { kBlock, kNull, kThrows };
  struct Case {
    const char* name;
    int32_t count;
    bool nullForZeroBytes;  // the heap gives null for a request of zero bytes
    bool refuseNext;        // the heap refuses the next request
    Outcome outcome;
  };
  const Case cases[] = {
      {"zero, the heap gives a block", 0, false, false, Outcome::kBlock},
      {"zero, the heap gives null", 0, true, false, Outcome::kNull},
      {"three", 3, false, false, Outcome::kBlock},
      {"three, while zero bytes give null", 3, true, false, Outcome::kBlock},
      {"three, refused", 3, false, true, Outcome::kThrows},
      {"three, refused while zero bytes give null", 3, true, true, Outcome::kThrows},
      {"negative", -1, false, false, Outcome::kThrows},
      {"negative, while zero bytes give null", -1, true, false, Outcome::kThrows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeapDelta heap;
    std::optional<NullForZeroBytes> nullForZeroBytes;
    if (c.nullForZeroBytes) nullForZeroBytes.emplace();
    if (c.refuseNext) zkmsc_test_FailAllocation(1);
    Record* array = nullptr;
    bool threw = false;
    try {
      array = NewHostArray<Record>(c.count);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    zkmsc_test_FailAllocation(0);
    nullForZeroBytes.reset();
    switch (c.outcome) {
      case Outcome::kBlock:
        ASSERT_FALSE(threw);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(zkmsc_test_BlockSize(array), static_cast<size_t>(c.count) * sizeof(Record));
        for (int32_t i = 0; i < c.count; ++i) {
          for (double value : array[i].values) EXPECT_EQ(value, 0.0) << i;
        }
        EXPECT_EQ(heap.LiveBlocks(), 1);
        break;
      case Outcome::kNull:
        EXPECT_FALSE(threw);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(heap.LiveBlocks(), 0);
        break;
      case Outcome::kThrows:
        EXPECT_TRUE(threw);
        EXPECT_EQ(heap.LiveBlocks(), 0);
        break;
    }
    zkmsc_HeapFree(array);
  }
}

}  // namespace
