// Extraction list rules that end before any load, the release of a handle, and the viewer export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_blocks.h"
#include "host/plugin_loader/scene_road.h"
#include "plugin/entry_points.h"
#include "tests/support/dim_data_builder.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/host_strings.h"
#include "tests/support/temp_folder.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

// The slot arrives holding an earlier report and must come back null. The export only overwrites
// the pointer and does not free what it pointed to, so the test keeps a second pointer and deletes
// the report through it.
TEST(ExtractSensorMetaData, WithoutAListGivesNull) {
  const HeapDelta heap;
  ErrorReport* report = zkerr_CreateErrorReport(u"Old", 1, 2, nullptr, u"left over", nullptr);
  ErrorReport* old = report;
  EXPECT_EQ(pleiadesExtractSensorMetaData(nullptr, u"/data/scene.tif", &report), nullptr);
  EXPECT_EQ(report, nullptr);
  zkerr_DeleteErrorReportEx(&old);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

// No entry with the extension "xml" (case respected): null, no report, and nothing kept.
TEST(ExtractSensorMetaData, WithoutAnXmlEntryGivesNullAndNoReport) {
  // A count of 0 with a null array: the strings must not be touched when there are none.
  const StringList empty{0, nullptr};
  const HostList capitals({u"/data/scene.XML"});
  const HostList imageOnly({u"/data/scene.tif"});
  const HostList emptyName({u""});
  // An extension of 300 characters must simply fail to match, however long it is.
  const HostList longExtension({u"/data/scene." + std::u16string(300, u'x')});
  for (const StringList* list : {&empty, capitals.Get(), imageOnly.Get(), emptyName.Get(), longExtension.Get()}) {
    // Started anew for each list, after all of them are built, so their own blocks do not count.
    const HeapDelta heap;
    ErrorReport* report = nullptr;
    EXPECT_EQ(pleiadesExtractSensorMetaData(list, u"/data/scene.tif", &report), nullptr);
    EXPECT_EQ(report, nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

TEST(FreeSensorMetaData, NullMakesNoHeapCall) {
  const HeapDelta heap;
  pleiadesFreeSensorMetaData(nullptr, nullptr);
  EXPECT_EQ(heap.Allocations(), 0);
  EXPECT_EQ(heap.Frees(), 0);
}

// Runs once with a bare handle and once with a tree attached, since the release must cope with a
// null tree.
TEST(FreeSensorMetaData, GivesBackTheStringsTheTreeAndTheRecord) {
  for (bool withTree : {false, true}) {
    const HeapDelta heap;
    auto* metaData = NewHostRecord<SensorMetaData>();
    metaData->imageFileName = NewText(u"/data/scene.tif");
    metaData->supportFileName = NewText(u"/data/scene.xml");
    if (withTree) metaData->dimData = BuildDimData({});
    const int64_t blocks = heap.LiveBlocks();
    pleiadesFreeSensorMetaData(metaData, reinterpret_cast<void*>(0x1));  // reserved is not looked at
    EXPECT_EQ(heap.LiveBlocks(), 0);
    // As many frees as there were blocks: together with the zero balance this shows that each
    // block is given back once.
    EXPECT_EQ(heap.Frees(), blocks);
    if (!withTree) {
      // The record and its two file names.
      EXPECT_EQ(blocks, 3);
    }
  }
}

// The context is the fixture's vector of shown lines, passed as an untyped pointer, so the type in
// this cast must match what SetUp registers.
void CollectLine(const char* line, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// Diverts the viewer's output into shown_ for one test. The sink is shared outside the fixture, so
// TearDown resets it before the vector it points to is destroyed.
class EditSensorMetaData : public testing::Test {
 protected:
  void SetUp() override { zkqvw_test_SetViewSink(CollectLine, &shown_); }
  void TearDown() override {
    zkqvw_test_SetViewSink(nullptr, nullptr);
    pleiadesFreeSensorMetaData(metaData_, nullptr);
  }
  // Call it once per test: TearDown releases only the handle that metaData_ holds last.
  void MakeHandle(const std::filesystem::path& support) {
    metaData_ = NewHostRecord<SensorMetaData>();
    metaData_->imageFileName = NewText(u"scene.tif");
    metaData_->supportFileName = NewText(HostTextOf(support));
  }

  TempFolder folder_;
  std::vector<std::string> shown_;
  // Stays null if a test makes no handle, which the release in TearDown accepts.
  SensorMetaData* metaData_ = nullptr;
};

TEST_F(EditSensorMetaData, ShowsAnExistingSupportFile) {
  const auto support = folder_.Write("scene.xml", "<Dimap_Document/>");
  MakeHandle(support);
  ErrorReport* report = nullptr;
  EXPECT_EQ(pleiadesEditSensorMetaData(metaData_, 7, &report), 0);
  EXPECT_EQ(report, nullptr);
  // Exactly one line is shown, and it is the full path of the support file, not its content.
  EXPECT_EQ(shown_, std::vector<std::string>{support.string()});
}

// The file is written and then removed, so the handle holds a well-formed path to nothing. That is
// not a failure: the export still returns 0 and leaves no report.
TEST_F(EditSensorMetaData, ShowsNothingWhenTheSupportFileIsGone) {
  const auto support = folder_.Write("scene.xml", "<Dimap_Document/>");
  MakeHandle(support);
  std::filesystem::remove(support);
  ErrorReport* report = nullptr;
  EXPECT_EQ(pleiadesEditSensorMetaData(metaData_, 0, &report), 0);
  EXPECT_EQ(report, nullptr);
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
