// The generic parameters of a handle: the out-values and the report slot, the tree loaded on
// demand, and every failure reported under "ExtractGenericParamsFromMetaData" with the passed
// record handed back untouched.
#include "plugin/generic_params.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "tests/model/host_records.h"
#include "tests/model/scene_tree.h"
#include "tests/support/printed_reports.h"
#include "tests/support/record_checks.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

std::string Message(const ErrorReport* report) { return zktxt::ToUtf8(zkerr_ReportMessage(report)); }
std::string Function(const ErrorReport* report) { return zktxt::ToUtf8(zkerr_ReportFunction(report)); }

// Calls the routine with out-values and a report slot that it must overwrite.
struct Call {
  GenericParameters* result = nullptr;
  ErrorReport* report = nullptr;
  int32_t intOut = 17;
  double doubleOut = 17.0;

  Call(SensorMetaData* handle, GenericParameters* parameters) {
    report = reinterpret_cast<ErrorReport*>(&intOut);  // garbage the call must clear
    result =
        ExtractGenericParamsFromMetaData(handle, parameters, 3, &intOut, &doubleOut, CallerSlot::FromHost(&report));
  }
  ~Call() { zkerr_DeleteErrorReportEx(&report); }
};

// A record of the caller's, its bytes marked so that a change shows.
GenericParameters* CallersRecord() {
  GenericParameters* record = zkgop_GenericParametersCreate(nullptr);
  std::memset(record->libraryBytes004, 0xA5, sizeof record->libraryBytes004);
  record->presetValues[0] = 1.5;
  record->presetInt2 = 8;
  return record;
}

// Runs a call that must fail: the passed record comes back byte for byte as it was, the out-values
// are cleared, the report carries the routine's name and the message, and nothing is kept.
void ExpectFailedCall(SensorMetaData* handle, bool refill, const std::string& message) {
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  GenericParameters* record = refill ? CallersRecord() : nullptr;
  GenericParameters copy{};
  if (record != nullptr) std::memcpy(&copy, record, sizeof copy);
  {
    Call call(handle, record);
    EXPECT_EQ(call.result, record);
    EXPECT_EQ(call.intOut, 0);
    EXPECT_EQ(call.doubleOut, 0.0);
    ASSERT_NE(call.report, nullptr);
    EXPECT_EQ(Function(call.report), "ExtractGenericParamsFromMetaData");
    EXPECT_EQ(Message(call.report), message);
    if (record != nullptr) {
      EXPECT_EQ(std::memcmp(&copy, record, sizeof copy), 0);
    }
  }
  ReleaseGenericParameters(record);
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
}

TEST(ExtractGenericParamsFromMetaData, FillsARecordFromTheTreeOfTheHandle) {
  SceneTree tree;
  Call call(tree.Handle(), nullptr);
  ASSERT_NE(call.result, nullptr);
  EXPECT_EQ(call.report, nullptr);
  EXPECT_EQ(call.intOut, 0);
  EXPECT_EQ(call.doubleOut, 0.0);
  // The handle's support file does not exist: the call went through on the tree, without a load.
  EXPECT_EQ(tree.handle.dimData, &tree.data);
  EXPECT_THAT(RecordDefects(*call.result), testing::IsEmpty());
  EXPECT_EQ(zktxt::ToUtf8(call.result->date), "2013:3:14");
  ReleaseGenericParameters(call.result);
}

TEST(ExtractGenericParamsFromMetaData, NoHandleOrNoSupportFileGivesNullAndNoReport) {
  Call noHandle(nullptr, nullptr);
  EXPECT_EQ(noHandle.result, nullptr);
  EXPECT_EQ(noHandle.report, nullptr);
  EXPECT_EQ(noHandle.intOut, 0);
  EXPECT_EQ(noHandle.doubleOut, 0.0);

  SceneTree tree;
  tree.handle.supportFileName = nullptr;
  GenericParameters* record = CallersRecord();
  Call noName(tree.Handle(), record);
  EXPECT_EQ(noName.result, nullptr);
  EXPECT_EQ(noName.report, nullptr);
  EXPECT_EQ(record->sampleCount, 0);
  ReleaseGenericParameters(record);
}

TEST(ExtractGenericParamsFromMetaData, ReportsWhatTheAssemblyRefuses) {
  for (bool refill : {false, true}) {
    SceneTree tree;
    tree.SetVertexCount(3);
    ExpectFailedCall(tree.Handle(), refill, "Footprint has fewer than four vertices.");
  }
}

TEST(ExtractGenericParamsFromMetaData, KeepsTheLibrarysReportAsTheCause) {
  // The record is the last block a new call takes: count them on a good call, refuse the one after.
  SceneTree tree;
  ZkHeapStats before = zkmsc_test_HeapStats();
  Call good(tree.Handle(), nullptr);
  const int64_t blocks = zkmsc_test_HeapStats().allocations - before.allocations;
  ReleaseGenericParameters(good.result);

  zkmsc_test_FailAllocation(blocks);
  Call failed(tree.Handle(), nullptr);
  zkmsc_test_FailAllocation(0);
  EXPECT_EQ(failed.result, nullptr);
  ASSERT_NE(failed.report, nullptr);
  EXPECT_EQ(Message(failed.report), "Cannot create the generic parameters record.");
  ASSERT_NE(zkerr_ReportPrevious(failed.report), nullptr);
  EXPECT_EQ(Function(zkerr_ReportPrevious(failed.report)), "GenericParametersCreate");
}

TEST(ExtractGenericParamsFromMetaData, FailedLoadReportsAndReturnsTheRecordUntouched) {
  const PrintedReports printed;  // the loader prints the cause; keep it off the console
  SceneTree tree;
  tree.handle.dimData = nullptr;  // the support file /nonexistent/scene.xml cannot be loaded
  for (bool refill : {false, true}) {
    ExpectFailedCall(tree.Handle(), refill, "Failed in loading metadata.");
    Call call(tree.Handle(), nullptr);
    EXPECT_THAT(ReportMessages(call.report),
                testing::ElementsAre("Failed in loading metadata.", "Cannot load metadata"));
    EXPECT_EQ(tree.handle.dimData, nullptr);
  }
  EXPECT_FALSE(printed.Lines().empty());
}

TEST(PleiadesExtractGenericParams, ClearsTheReportSlotAndFillsTheRecord) {
  SceneTree tree;
  ErrorReport* report = reinterpret_cast<ErrorReport*>(&tree);
  int32_t intOut = 5;
  double doubleOut = 5.0;
  GenericParameters* p = pleiadesExtractGenericParams(tree.Handle(), nullptr, 0, &intOut, &doubleOut, &report);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(report, nullptr);
  EXPECT_EQ(intOut, 0);
  EXPECT_EQ(doubleOut, 0.0);
  EXPECT_THAT(RecordDefects(*p), testing::IsEmpty());
  EXPECT_EQ(zktxt::ToUtf8(p->date), "2013:3:14");
  ReleaseGenericParameters(p);

  // Without a report slot a failure is still a clean failure.
  tree.SetVertexCount(2);
  EXPECT_EQ(pleiadesExtractGenericParams(tree.Handle(), nullptr, 0, &intOut, &doubleOut, nullptr), nullptr);
}

}  // namespace
