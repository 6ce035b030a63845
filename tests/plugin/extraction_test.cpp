// Extraction of a handle from the host's support-file list, and the validity test, on small
// hand-written documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dimap/dimap_testing.h"
#include "host/plugin_loader/scene_road.h"
#include "plugin/entry_points.h"
#include "plugin/support_file.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/host_strings.h"
#include "tests/support/printed_reports.h"
#include "tests/support/record_checks.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

// A host list of the given paths.
HostList PathList(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::u16string> names;
  names.reserve(paths.size());
  for (const auto& path : paths) names.push_back(HostTextOf(path));
  return HostList(names);
}

class Extraction : public testing::Test {
 protected:
  void TearDown() override { zkerr_DeleteErrorReportEx(&report_); }
  TempFolder folder_;
  ErrorReport* report_ = nullptr;
};

TEST_F(Extraction, GivesAHandleWithItsTree) {
  const auto image = WriteScene(folder_, {});
  const HostList list = PathList({image, folder_.Path() / "scene.xml"});
  const std::u16string imageName = HostTextOf(image);
  const HeapDelta heap;
  SensorMetaData* metaData = pleiadesExtractSensorMetaData(list.Get(), imageName.c_str(), &report_);
  ASSERT_NE(metaData, nullptr);
  EXPECT_EQ(report_, nullptr);
  EXPECT_EQ(Text(metaData->imageFileName), Text(imageName.c_str()));
  EXPECT_NE(metaData->imageFileName, imageName.c_str());
  EXPECT_EQ(Text(metaData->supportFileName), (folder_.Path() / "scene.xml").string());
  ASSERT_NE(metaData->dimData, nullptr);
  EXPECT_EQ(Text(metaData->dimData->metadataId->profile), "PHR_SENSOR");
  // The handle and its two texts, and a tree of 34 + E blocks (3 points, polynomials).
  EXPECT_EQ(heap.LiveBlocks(), 3 + 34 + 3);
  pleiadesFreeSensorMetaData(metaData, nullptr);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

// With several entries ending in ".xml" the last one in the list wins.
TEST_F(Extraction, TakesTheLastXmlEntry) {
  const TempFolder second;
  const auto image = WriteScene(folder_, {});
  DimapFixture neo;
  neo.profile = "PNEO_SENSOR";
  WriteScene(second, neo);
  const HostList list = PathList({folder_.Path() / "scene.xml", image, second.Path() / "scene.xml"});
  SensorMetaData* metaData = pleiadesExtractSensorMetaData(list.Get(), HostTextOf(image).c_str(), &report_);
  ASSERT_NE(metaData, nullptr);
  EXPECT_EQ(Text(metaData->supportFileName), (second.Path() / "scene.xml").string());
  EXPECT_EQ(Text(metaData->dimData->metadataId->profile), "PNEO_SENSOR");
  pleiadesFreeSensorMetaData(metaData, nullptr);
}

// A failed load: null, the report chain "Failed in loading Pleiades metadata." after "Cannot load
// metadata", and the abandoned handle given back with its strings.
TEST_F(Extraction, ReportsAFailedLoadAndKeepsNothing) {
  DimapFixture other;
  other.profile = "S6_SENSOR";
  const auto image = WriteScene(folder_, other);
  const HostList list = PathList({image, folder_.Path() / "scene.xml"});
  const PrintedReports printed;
  const HeapDelta heap;
  EXPECT_EQ(pleiadesExtractSensorMetaData(list.Get(), HostTextOf(image).c_str(), &report_), nullptr);
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_THAT(ReportMessages(report_),
              testing::ElementsAre("Failed in loading Pleiades metadata.", "Cannot load metadata"));
  ASSERT_NE(report_, nullptr);
  EXPECT_EQ(Text(zkerr_ReportFunction(report_)), "ExtractSensorMetaData");
  EXPECT_EQ(zkerr_ReportSeverity(report_), 2);
  EXPECT_TRUE(printed.Contain("DimapDocument cannot be read"));
}

// A document with an empty footprint or without ephemeris points gives a handle with its tree (the
// host sees its footprint and raster size), whatever the host heap gives for zero elements; the
// generic parameters refuse it, saying why.
TEST_F(Extraction, GivesAHandleForEmptyListsAndTheGenericParametersRefuseIt) {
  struct Case {
    const char* name;
    DimapFixture fixture;
    const char* refusal;
  };
  std::vector<Case> cases(2);
  cases[0].name = "no footprint vertices";
  cases[0].fixture.vertices = 0;
  cases[0].refusal = "Footprint has fewer than four vertices.";
  cases[1].name = "no ephemeris points";
  cases[1].fixture.ephemerisTimes.clear();
  cases[1].refusal = "Ephemeris has no points.";
  for (const bool nullForZero : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (nullForZero ? ", the heap gives null for zero bytes" : ""));
      const auto image = WriteScene(folder_, c.fixture);
      const HostList list = PathList({image, folder_.Path() / "scene.xml"});
      const PrintedReports printed;
      const HeapDelta heap;
      std::optional<NullForZeroBytes> heapGivingNull;
      if (nullForZero) heapGivingNull.emplace();
      SensorMetaData* metaData = pleiadesExtractSensorMetaData(list.Get(), HostTextOf(image).c_str(), &report_);
      EXPECT_THAT(ReportMessages(report_), testing::IsEmpty());
      ASSERT_NE(metaData, nullptr);
      ASSERT_NE(metaData->dimData, nullptr);
      EXPECT_EQ((*metaData->dimData->frameVertices)->count, c.fixture.vertices);
      EXPECT_EQ(metaData->dimData->geometry->ephemeris->points->count,
                static_cast<int32_t>(c.fixture.ephemerisTimes.size()));
      EXPECT_EQ(metaData->dimData->rasterDimensions->nCols, 640.0);
      EXPECT_EQ(metaData->dimData->rasterDimensions->nRows, 480.0);

      int32_t intOut = 5;
      double doubleOut = 5.0;
      EXPECT_EQ(pleiadesExtractGenericParams(metaData, nullptr, 0, &intOut, &doubleOut, &report_), nullptr);
      heapGivingNull.reset();
      EXPECT_THAT(ReportMessages(report_), testing::ElementsAre(c.refusal));
      EXPECT_TRUE(printed.Lines().empty()) << testing::PrintToString(printed.Lines());
      zkerr_DeleteErrorReportEx(&report_);
      pleiadesFreeSensorMetaData(metaData, nullptr);
      EXPECT_EQ(heap.LiveBlocks(), 0);
    }
  }
}

TEST_F(Extraction, WorksTheSameWithoutAReportSlot) {
  DimapFixture other;
  other.lookAngles = 0;
  const auto image = WriteScene(folder_, other);
  const HostList list = PathList({folder_.Path() / "scene.xml"});
  const PrintedReports printed;
  const HeapDelta heap;
  EXPECT_EQ(pleiadesExtractSensorMetaData(list.Get(), HostTextOf(image).c_str(), nullptr), nullptr);
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_TRUE(printed.Contain("Look angle information not available!"));
}

// Any one refused host allocation: a handle with its whole tree, or null with nothing kept.
TEST_F(Extraction, SurvivesARefusedAllocationAnywhere) {
  const auto image = WriteScene(folder_, {});
  const HostList list = PathList({image, folder_.Path() / "scene.xml"});
  const std::u16string imageName = HostTextOf(image);
  const PrintedReports printed;
  int nulls = 0;
  for (int64_t n = 1; n < 200; ++n) {
    const HeapDelta heap;
    zkmsc_test_FailAllocation(n);
    SensorMetaData* metaData = pleiadesExtractSensorMetaData(list.Get(), imageName.c_str(), &report_);
    const bool injected = heap.FailedAllocations() > 0;
    zkmsc_test_FailAllocation(0);
    if (metaData == nullptr) {
      ++nulls;
    } else {
      EXPECT_NE(metaData->dimData, nullptr) << "allocation " << n;
    }
    pleiadesFreeSensorMetaData(metaData, nullptr);
    zkerr_DeleteErrorReportEx(&report_);
    EXPECT_EQ(heap.LiveBlocks(), 0) << "allocation " << n;
    if (!injected) break;
  }
  EXPECT_GT(nulls, 10);
}

// ---- Validity -------------------------------------------------------------------------------

class Validity : public testing::Test {
 protected:
  // The validity of image with a support file holding text; also the DIMAP operations it made.
  int32_t ValidityOf(const std::string& text, int64_t& operations) {
    folder_.Write("scene.xml", text);
    const std::u16string image = HostTextOf(folder_.Path() / "scene.tif");
    const int64_t before = zkdimap_test_OperationCount();
    int32_t valid = -1;
    const int32_t result = pleiadesIsFileValid(image.c_str(), nullptr, &valid);
    operations = zkdimap_test_OperationCount() - before;
    EXPECT_EQ(result, valid);
    return result;
  }
  TempFolder folder_;
};

TEST_F(Validity, AcceptsBothProfilesInAnyCase) {
  for (const char* profile : {"PHR_SENSOR", "PNEO_SENSOR", "phr_sensor", "Pneo_Sensor"}) {
    DimapFixture fixture;
    fixture.profile = profile;
    int64_t operations = 0;
    const HeapDelta heap;
    EXPECT_EQ(ValidityOf(DimapDocumentText(fixture), operations), 1) << profile;
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

// Another profile is not valid, and the factory is not asked to open it: only the root is read.
TEST_F(Validity, RejectsOtherProfilesWithoutTheFactory) {
  for (const char* profile : {"S6_SENSOR", "PHR_SENSOR ", "PHR", "DIMAP"}) {
    DimapFixture fixture;
    fixture.profile = profile;
    int64_t operations = 0;
    EXPECT_EQ(ValidityOf(DimapDocumentText(fixture), operations), 0) << profile;
    EXPECT_EQ(operations, 2) << profile;  // DimapRootNode::Initialize and GetProfileName
  }
  int64_t operations = 0;
  EXPECT_EQ(ValidityOf(DimapDocumentText({}), operations), 1);
  EXPECT_EQ(operations, 3);  // and the factory
}

TEST_F(Validity, RejectsMissingAndUnreadableFiles) {
  const std::u16string missing = HostTextOf(folder_.Path() / "missing.tif");
  const int64_t before = zkdimap_test_OperationCount();
  int32_t valid = -1;
  EXPECT_EQ(pleiadesIsFileValid(missing.c_str(), nullptr, &valid), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(zkdimap_test_OperationCount(), before);  // the DIMAP library is not touched

  int64_t operations = 0;
  EXPECT_EQ(ValidityOf("not DIMAP at all", operations), 0);
  EXPECT_EQ(ValidityOf("<Dimap_Document><Metadata_Identification>", operations), 0);
}

// Whatever the library throws at any step, the file is not valid and no report is made.
TEST_F(Validity, TakesAnyLibraryFailureAsNotValid) {
  folder_.Write("scene.xml", DimapDocumentText({}));
  const std::u16string supportFile = HostTextOf(folder_.Path() / "scene.xml");
  for (ZkDimapFailure failure :
       {ZkDimapFailure::kRuntimeError, ZkDimapFailure::kBadAlloc, ZkDimapFailure::kNonStandard}) {
    for (int64_t n = 1; n <= 3; ++n) {
      ErrorReport* report = zkerr_CreateErrorReport(u"Old", 1, 2, nullptr, u"left by the caller", nullptr);
      ErrorReport* old = report;
      const HeapDelta heap;
      zkdimap_test_FailOperation(n, failure);
      EXPECT_EQ(IsSupportFileValid(supportFile.c_str(), CallerSlot::FromHost(&report)), 0) << "operation " << n;
      zkdimap_test_FailOperation(0, failure);
      EXPECT_EQ(report, nullptr);
      EXPECT_EQ(heap.LiveBlocks(), 0);
      zkerr_DeleteErrorReportEx(&old);
    }
  }
}

}  // namespace

namespace {

// The validity test and the extraction of a scene parse its document once between them; a changed
// document is parsed again by the extraction, and the tree holds the new content.
TEST_F(Extraction, TheValidityTestAndTheExtractionParseTheDocumentOnce) {
  zkdimap_test_ReleaseKeptParses();
  const auto image = WriteScene(folder_, {});
  const std::u16string imageName = HostTextOf(image);
  const HostList list = PathList({folder_.Path() / "scene.xml"});
  for (const bool changedBetween : {false, true}) {
    SCOPED_TRACE(changedBetween ? "document changed between the calls" : "same document");
    const int64_t parsedBefore = zkdimap_test_DocumentsParsed();
    int32_t valid = 0;
    EXPECT_EQ(pleiadesIsFileValid(imageName.c_str(), nullptr, &valid), 1);
    DimapFixture changed;
    changed.nCols = 777;
    if (changedBetween) folder_.Write("scene.xml", DimapDocumentText(changed));
    SensorMetaData* metaData = pleiadesExtractSensorMetaData(list.Get(), imageName.c_str(), &report_);
    ASSERT_NE(metaData, nullptr);
    EXPECT_EQ(metaData->dimData->rasterDimensions->nCols, changedBetween ? 777.0 : 640.0);
    EXPECT_EQ(zkdimap_test_DocumentsParsed() - parsedBefore, changedBetween ? 2 : 1);
    pleiadesFreeSensorMetaData(metaData, nullptr);
  }
}

// A scene whose document is unchanged since the validity test is opened and read once on its road: the
// extraction takes the validity test's parse after one look at the file. A document changed between the
// two calls in a way its identity shows (here: another size) is opened and parsed again.
TEST_F(Extraction, AnUnchangedDocumentIsOpenedOnceOnTheRoad) {
  zkdimap_test_ReleaseKeptParses();
  // The document was just written: its identity is trusted all the same, until the test ends.
  struct SettledAtOnce {
    SettledAtOnce() { zkdimap_test_SetSettledAfter(0); }
    ~SettledAtOnce() { zkdimap_test_SetSettledAfter(-1); }
  } const settled;
  const auto image = WriteScene(folder_, {});
  const std::u16string imageName = HostTextOf(image);
  const HostList list = PathList({folder_.Path() / "scene.xml"});
  for (const bool changedBetween : {false, true}) {
    SCOPED_TRACE(changedBetween ? "document changed between the calls" : "same document");
    WriteScene(folder_, {});
    const int64_t parsedBefore = zkdimap_test_DocumentsParsed();
    const int64_t openedBefore = zkdimap_test_FilesOpened();
    int32_t valid = 0;
    EXPECT_EQ(pleiadesIsFileValid(imageName.c_str(), nullptr, &valid), 1);
    EXPECT_EQ(zkdimap_test_FilesOpened() - openedBefore, 1);
    DimapFixture changed;
    changed.nCols = 77777;
    if (changedBetween) folder_.Write("scene.xml", DimapDocumentText(changed));
    SensorMetaData* metaData = pleiadesExtractSensorMetaData(list.Get(), imageName.c_str(), &report_);
    ASSERT_NE(metaData, nullptr);
    EXPECT_EQ(metaData->dimData->rasterDimensions->nCols, changedBetween ? 77777.0 : 640.0);
    EXPECT_EQ(zkdimap_test_FilesOpened() - openedBefore, changedBetween ? 2 : 1);
    EXPECT_EQ(zkdimap_test_DocumentsParsed() - parsedBefore, changedBetween ? 2 : 1);
    pleiadesFreeSensorMetaData(metaData, nullptr);
  }
}

}  // namespace
