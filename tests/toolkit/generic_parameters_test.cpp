// The generic-parameters library: a zero-filled record on the host heap, and null with a
// report when the heap refuses. The layout itself is checked at compile time by its header.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/toolkit/toolkit_testing.h"
#include "platform/generic_parameters_library.h"
#include "tests/toolkit/report_slot.h"

namespace {

TEST(GenericParameters, CreateGivesAZeroFilledHostHeapRecord) {
  static_assert(sizeof(GenericParameters) == 0x1a0);
  ReportSlot slot;
  GenericParameters* record = zkgop_GenericParametersCreate(slot.Slot());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(slot.report, nullptr);
  EXPECT_EQ(zkmsc_test_BlockSize(record), sizeof(GenericParameters));
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(GenericParameters), [](unsigned char b) { return b == 0; }));
  zkmsc_HeapFree(record);
}

TEST(GenericParameters, CreateReportsWhenTheHeapRefuses) {
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  ReportSlot slot;
  zkmsc_test_FailAllocation(1);
  EXPECT_EQ(zkgop_GenericParametersCreate(slot.Slot()), nullptr);
  EXPECT_EQ(slot.Message(), "Not enough memory for a generic parameters record.");
  EXPECT_EQ(zktxt::ToUtf8(zkerr_ReportFunction(slot.report)), "GenericParametersCreate");
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
  zkmsc_test_FailAllocation(1);
  EXPECT_EQ(zkgop_GenericParametersCreate(nullptr), nullptr);
}

}  // namespace
