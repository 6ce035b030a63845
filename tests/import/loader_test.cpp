// Loading support files into trees: the members of a loaded tree, its block count, and every
// failure ending in one report "Cannot load metadata" with nothing left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/host_blocks.h"
#include "dimap/dimap_testing.h"
#include "host/plugin_loader/scene_road.h"
#include "import/loader.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/host_strings.h"
#include "tests/support/printed_reports.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

// A document made from the default fixture with one change.
std::function<std::string()> Document(const std::function<void(DimapFixture&)>& change) {
  // The change is captured by value because the caller's function object is a temporary that is
  // gone by the time the result is called. The text itself is built only when a test calls the
  // result, not while the table of cases is set up.
  return [change] {
    // A fresh default fixture for each call, so the changes of one case do not reach another.
    DimapFixture fixture;
    change(fixture);
    return DimapDocumentText(fixture);
  };
}

// A support file in a fresh folder, and the tree the loader hands back for it.
class LoaderTest : public testing::Test {
 protected:
  // Only the name is made here and no file is written; ReportsAMissingFile depends on that.
  void SetUp() override { supportFileName_ = HostTextOf(folder_.Path() / "scene.xml"); }
  // Frees the report that a failing load leaves in the slot. A test that loads several times frees
  // its reports itself between loads, and this call then finds the slot already emptied.
  void TearDown() override { zkerr_DeleteErrorReportEx(&report_); }
  // Writes the document and loads it into the handle.
  void Load(const DimapFixture& fixture) {
    folder_.Write("scene.xml", DimapDocumentText(fixture));
    // The new tree is built before the assignment lets go of an old one, so a test that counts
    // blocks over several loads must reset tree_ between them.
    tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
  }
  // Dereferences without a check: a test must first assert that tree_ is not null.
  const DimData& Tree() const { return *tree_; }

  TempFolder folder_;
  // Kept as a member so that the pointer from c_str() stays valid throughout a load.
  std::u16string supportFileName_;
  DimDataOwner tree_;
  // The slot the loader reports through. Null means that no report was made; whatever is put here
  // belongs to the fixture, which has to delete it.
  ErrorReport* report_ = nullptr;
};

// The expected values below are those of the default fixture, so a change to its defaults must be
// followed here.
TEST_F(LoaderTest, FillsEveryRecordOfTheTree) {
  const PrintedReports printed;
  Load({});
  ASSERT_EQ(report_, nullptr);
  ASSERT_NE(tree_, nullptr);
  EXPECT_TRUE(printed.Lines().empty());
  const DimData& data = Tree();

  EXPECT_EQ(Text(data.metadataId->profile), "PHR_SENSOR");
  // The footprint is reached through two pointers, as the attitudes are further down, hence the
  // double dereference.
  const DimFrameVertices& vertices = **data.frameVertices;
  ASSERT_EQ(vertices.count, 4);
  // The four members of this vertex have four different values, so a mix-up of longitude with
  // latitude or of row with column shows.
  EXPECT_DOUBLE_EQ(vertices.vertices[1].lon, 84.26);
  EXPECT_DOUBLE_EQ(vertices.vertices[1].lat, 28.26);
  EXPECT_DOUBLE_EQ(vertices.vertices[1].row, 201.0);
  EXPECT_DOUBLE_EQ(vertices.vertices[1].col, 101.0);

  const DimProjection& projection = *data.coordRefSys->projection;
  EXPECT_EQ(Text(projection.projType), "GEOGRAPHIC2D");
  EXPECT_EQ(Text(projection.projName), "WGS 84");
  EXPECT_EQ(Text(projection.projCode), "epsg:4326");
  EXPECT_EQ(data.rasterCS->pixelOrigin, 1);

  // Exact comparison is sound for these sizes, since whole numbers this small have an exact
  // double.
  EXPECT_EQ(data.rasterDimensions->nCols, 640.0);
  EXPECT_EQ(data.rasterDimensions->nRows, 480.0);
  EXPECT_EQ(data.rasterDimensions->nBands, 4.0);
  EXPECT_EQ(Text(data.rasterEncoding->dataType), "INTEGER");
  EXPECT_EQ(data.rasterEncoding->nBits, 12);
  EXPECT_EQ(Text(data.rasterEncoding->byteOrder), "M");
  EXPECT_EQ(Text(data.rasterEncoding->bandsLayout), "BIL");
  EXPECT_EQ(data.rasterEncoding->skipBytes, 0.0);

  ASSERT_EQ(data.sources->count, 1);
  const DimSceneSource& scene = *data.sources->items[0].sceneSource;
  EXPECT_EQ(Text(scene.imagingMode), "P");
  EXPECT_DOUBLE_EQ(scene.incidenceAngle, 12.5);
  EXPECT_DOUBLE_EQ(scene.viewingAngleAcrossTrack, -7.75);

  const DimSensorModel& model = *data.geometry->sensorModel;
  EXPECT_DOUBLE_EQ(model.timeStamp->linePeriod, 0.0735e-3);
  EXPECT_EQ(Text(model.timeStamp->referenceTime), "2012-01-21T10:47:57.25Z");
  EXPECT_EQ(model.timeStamp->referenceLine, 1.0);
  EXPECT_EQ(model.timeStamp->referenceColumn, 1.0);
  EXPECT_DOUBLE_EQ(model.instrument->focalLength, 12.905);
  EXPECT_DOUBLE_EQ(model.instrument->detectorSizeX, 13e-06);
  EXPECT_DOUBLE_EQ(model.instrument->detectorSizeY, 13e-06);
  ASSERT_EQ(model.lookAngles->count, 1);
  EXPECT_DOUBLE_EQ(model.lookAngles->polynomials[0].xCoeff0, -0.01);
  EXPECT_DOUBLE_EQ(model.lookAngles->polynomials[0].xCoeff1, 7e-07);
  EXPECT_DOUBLE_EQ(model.lookAngles->polynomials[0].yCoeff0, 8e-05);
  EXPECT_DOUBLE_EQ(model.lookAngles->polynomials[0].yCoeff1, 1e-08);

  const DimEphemerisPoints& points = *data.geometry->ephemeris->points;
  ASSERT_EQ(points.count, 3);
  EXPECT_EQ(Text(points.points[2].time), "2012-01-21T10:48:27.000000Z");
  // Relative times are seconds from the reference time 10:47:57.25, negative before it. Point 2 at
  // 10:48:27 is 87 - 57.25 = 29.75 seconds after it, counted across the change of minute; point 0
  // at -30.25 therefore lies at 10:47:27.
  EXPECT_DOUBLE_EQ(points.points[0].relTime, -30.25);
  EXPECT_DOUBLE_EQ(points.points[1].relTime, -0.25);
  EXPECT_DOUBLE_EQ(points.points[2].relTime, 29.75);
  EXPECT_DOUBLE_EQ(points.points[2].posX, 7002000.0);
  EXPECT_DOUBLE_EQ(points.points[2].posY, 201.0);
  EXPECT_DOUBLE_EQ(points.points[2].posZ, -500.5);
  EXPECT_DOUBLE_EQ(points.points[2].velX, 21.0);
  EXPECT_DOUBLE_EQ(points.points[2].velY, 7500.5);
  EXPECT_DOUBLE_EQ(points.points[2].velZ, -2.5);

  // Order 3: all six coefficients of each component are read, the unwritten ones as 0.
  const DimAttitudes& attitudes = **data.geometry->attitudes;
  ASSERT_NE(attitudes.polynomials, nullptr);
  // Polynomials and list exclude each other: the member for the form that was not taken stays
  // null, and code that reads attitudes can tell the two apart by that.
  EXPECT_EQ(attitudes.list, nullptr);
  const DimQuaternionPolynomials& polynomials = *attitudes.polynomials;
  EXPECT_EQ(polynomials.order, 3);
  EXPECT_DOUBLE_EQ(polynomials.offset, 38877.25);
  EXPECT_DOUBLE_EQ(polynomials.scale, 1.125);
  // Gathers the four separate members so that one loop can check them by component number.
  const double* coefficients[4] = {polynomials.q0Coeffs, polynomials.q1Coeffs, polynomials.q2Coeffs,
                                   polynomials.q3Coeffs};
  for (int component = 0; component < 4; ++component) {
    for (int k = 0; k < 6; ++k) {
      // Order 3 means four written coefficients, k from 0 to 3. For q2 (component 2) they are
      // 0.30, 0.31, 0.32 and 0.33, and places 4 and 5 must read 0.
      EXPECT_DOUBLE_EQ(coefficients[component][k], k <= 3 ? 0.1 * (component + 1) + 0.01 * k : 0.0)
          << "q" << component << "[" << k << "]";
    }
  }
}

// Members that this system never fills stay null or 0, and no reserved record exists.
TEST_F(LoaderTest, LeavesTheNeverFilledMembersEmpty) {
  Load({});
  ASSERT_NE(tree_, nullptr);
  const DimData& data = Tree();
  EXPECT_EQ(data.metadataId->reservedText, nullptr);
  EXPECT_EQ(data.coordRefSys->reservedGroupC, nullptr);
  EXPECT_EQ(data.coordRefSys->projection->reservedGroupA, nullptr);
  EXPECT_EQ(data.coordRefSys->projection->reservedGroupB, nullptr);
  EXPECT_EQ(data.coordRefSys->projection->reservedTexts, nullptr);
  EXPECT_EQ(data.rasterCS->reservedText, nullptr);
  const DimSourceInformation& item = data.sources->items[0];
  EXPECT_EQ(item.reservedText1, nullptr);
  EXPECT_EQ(item.reservedText2, nullptr);
  EXPECT_EQ(item.reservedText3, nullptr);
  // Not named as reserved, yet it stays null too: the footprint is held once, at the top of the
  // tree, and not again under the source.
  EXPECT_EQ(item.frameVertices, nullptr);
  const DimSceneSource& scene = *item.sceneSource;
  for (const ZkChar* text : {scene.reservedText1, scene.reservedText2, scene.reservedText3, scene.reservedText4,
                             scene.reservedText5, scene.reservedText6}) {
    EXPECT_EQ(text, nullptr);
  }
  for (double value :
       {scene.reservedValue1, scene.reservedValue2, scene.reservedValue3, scene.reservedValue4, scene.reservedValue5}) {
    // Compared exactly, since these must be a plain 0 and not the small remainder of some
    // calculation.
    EXPECT_EQ(value, 0.0);
  }
  const DimEphemeris& ephemeris = *data.geometry->ephemeris;
  EXPECT_EQ(ephemeris.reservedValue1, 0.0);
  EXPECT_EQ(ephemeris.reservedValue2, 0.0);
  EXPECT_EQ(ephemeris.reservedValue3, 0.0);
}

TEST_F(LoaderTest, TakesAQuaternionListWhenThereAreNoPolynomials) {
  DimapFixture fixture;
  // With order 0 the polynomials are not taken and the loader turns to the list. Order 0 without
  // any quaternion times is the failure case noAttitudes, so the next line is needed as well.
  fixture.polynomialOrder = 0;
  fixture.quaternionTimes = QuaternionTimes(50);
  Load(fixture);
  ASSERT_NE(tree_, nullptr);
  const DimAttitudes& attitudes = **Tree().geometry->attitudes;
  EXPECT_EQ(attitudes.polynomials, nullptr);
  ASSERT_NE(attitudes.list, nullptr);
  ASSERT_EQ(attitudes.list->count, 50);
  for (int32_t i = 0; i < 50; ++i) {
    const DimQuaternion& item = attitudes.list->items[i];
    EXPECT_EQ(Text(item.time), fixture.quaternionTimes[static_cast<size_t>(i)]);
    // Item i lies at second 50 + i, counted from the minute of the reference time, whose seconds
    // are 57.25. Item 0 gives -7.25, item 10 is the first of the next minute and gives 2.75, and
    // item 49 gives 41.75.
    EXPECT_DOUBLE_EQ(item.relTime, 50.0 + i - 57.25) << i;
    EXPECT_DOUBLE_EQ(item.q0, 0.5 + 0.001 * i);
    EXPECT_DOUBLE_EQ(item.q1, -0.5 + 0.001 * i);
    EXPECT_DOUBLE_EQ(item.q2, 0.25);
    EXPECT_DOUBLE_EQ(item.q3, -0.25 - 0.001 * i);
  }
}

// Polynomials of order above 0 win over a list in the same document.
TEST_F(LoaderTest, PrefersQuaternionPolynomialsToAList) {
  DimapFixture fixture;
  // The default polynomials of order 3 are left in place, so the document offers both forms and
  // the loader has to choose.
  fixture.quaternionTimes = QuaternionTimes(5);
  Load(fixture);
  ASSERT_NE(tree_, nullptr);
  EXPECT_NE((*Tree().geometry->attitudes)->polynomials, nullptr);
  EXPECT_EQ((*Tree().geometry->attitudes)->list, nullptr);
}

TEST_F(LoaderTest, KeepsOnlyTheFirstOfSeveralLookAngles) {
  DimapFixture fixture;
  fixture.lookAngles = 3;
  Load(fixture);
  ASSERT_NE(tree_, nullptr);
  const DimLookAngles& lookAngles = *Tree().geometry->sensorModel->lookAngles;
  ASSERT_EQ(lookAngles.count, 1);
  // The same coefficients that FillsEveryRecordOfTheTree finds for a document with a single look
  // angle.
  EXPECT_DOUBLE_EQ(lookAngles.polynomials[0].xCoeff0, -0.01);
  EXPECT_DOUBLE_EQ(lookAngles.polynomials[0].yCoeff0, 8e-05);
}

// An empty footprint and an ephemeris without points load as a count of 0, their array whatever the
// host heap gives for zero elements: a block of its own here, null from a heap that gives null for
// zero bytes. The generic parameters refuse such a tree, not the load (tests/model).
TEST_F(LoaderTest, TakesEmptyListsWhateverTheHeapGivesForThem) {
  const auto withoutEphemeris = [] {
    std::string text = DimapDocumentText({});
    const size_t start = text.find("<Ephemeris>");
    const size_t end = text.find("</Ephemeris>");
    // find gives the start of the closing tag, so its length is added to remove the tag as well;
    // left behind, it would make the text malformed XML. erase returns a reference to the local
    // string, but the lambda's deduced return type is a plain std::string, so the caller gets a
    // copy.
    return text.erase(start, end + std::string("</Ephemeris>").size() - start);
  };
  struct Case {
    const char* name;
    std::function<std::string()> document;
    // Which of the two lists must come out empty. The flags are separate so that a case which
    // empties one list also checks that the other keeps its full count, 4 vertices or 3 points.
    bool emptyFootprint, emptyEphemeris;
  };
  const Case cases[] = {
      {"no footprint vertices", Document([](DimapFixture& f) { f.vertices = 0; }), true, false},
      {"no ephemeris points", Document([](DimapFixture& f) { f.ephemerisTimes.clear(); }), false, true},
      {"no ephemeris section", withoutEphemeris, false, true},
      {"neither", Document([](DimapFixture& f) {
         f.vertices = 0;
         f.ephemerisTimes.clear();
       }),
       true, true},
  };
  for (const bool nullForZero : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (nullForZero ? ", the heap gives null for zero bytes" : ""));
      folder_.Write("scene.xml", c.document());
      const PrintedReports printed;
      // An optional, so that the heap's changed behaviour can begin on the second pass only and
      // end at a chosen point inside the turn.
      std::optional<NullForZeroBytes> heapGivingNull;
      if (nullForZero) heapGivingNull.emplace();
      tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
      // Ended straight after the load, so that the checks and the release below run on the
      // ordinary heap. On the first pass the optional is empty and this does nothing.
      heapGivingNull.reset();
      EXPECT_EQ(report_, nullptr);
      EXPECT_TRUE(printed.Lines().empty()) << testing::PrintToString(printed.Lines());
      ASSERT_NE(tree_, nullptr);
      const DimFrameVertices& footprint = **Tree().frameVertices;
      const DimEphemerisPoints& ephemeris = *Tree().geometry->ephemeris->points;
      EXPECT_EQ(footprint.count, c.emptyFootprint ? 0 : 4);
      EXPECT_EQ(ephemeris.count, c.emptyEphemeris ? 0 : 3);
      // Checks both directions: the array is null exactly when the list is empty and the heap
      // gives null for zero bytes. An empty list on the ordinary heap must have a block, and a
      // filled list must have one on either pass.
      EXPECT_EQ(footprint.vertices == nullptr, c.emptyFootprint && nullForZero);
      EXPECT_EQ(ephemeris.points == nullptr, c.emptyEphemeris && nullForZero);
      // Also exercises the release of a tree whose empty arrays are null.
      tree_.reset();
      zkerr_DeleteErrorReportEx(&report_);
    }
  }
}

TEST_F(LoaderTest, NamesAProjectedCoordinateSystem) {
  DimapFixture fixture;
  fixture.projected = true;
  fixture.crsCode = "EPSG:32631";
  Load(fixture);
  ASSERT_NE(tree_, nullptr);
  const DimProjection& projection = *Tree().coordRefSys->projection;
  EXPECT_EQ(Text(projection.projType), "PROJECTED");
  EXPECT_EQ(Text(projection.projName), "WGS 84 / UTM zone 31N");
  // The prefix comes back in lower case: EPSG:32631 in the document becomes epsg:32631 in the
  // tree.
  EXPECT_EQ(Text(projection.projCode), "epsg:32631");
}

TEST_F(LoaderTest, LoadsAPleiadesNeoDocument) {
  DimapFixture fixture;
  fixture.profile = "PNEO_SENSOR";
  // This document carries its attitudes as a quaternion list, so the load takes the list branch
  // for this profile.
  fixture.polynomialOrder = 0;
  fixture.quaternionTimes = QuaternionTimes(4);
  Load(fixture);
  ASSERT_EQ(report_, nullptr);
  ASSERT_NE(tree_, nullptr);
  EXPECT_EQ(Text(Tree().metadataId->profile), "PNEO_SENSOR");
  EXPECT_EQ(Tree().sources->count, 1);
  EXPECT_EQ(Tree().geometry->sensorModel->lookAngles->count, 1);
}

// A complete tree with all its texts is 35 + E + Q blocks with a quaternion list and 34 + E with
// polynomials; its release gives back each of them once.
TEST_F(LoaderTest, BuildsTreesOfTheExpectedBlockCount) {
  struct Case {
    int points, quaternions;
    bool polynomials;
  };
  // The cases vary one count at a time or both together, and include a document with no points,
  // whose empty array still counts as a block.
  for (const Case& c : {Case{3, 0, true}, Case{1, 0, true}, Case{0, 0, true}, Case{7, 0, true}, Case{3, 2, false},
                        Case{1, 1, false}, Case{4, 9, false}}) {
    DimapFixture fixture;
    // All points share one time. Only their number matters to the block count, and equal times are
    // no reason to refuse a document.
    fixture.ephemerisTimes.assign(static_cast<size_t>(c.points), "2012-01-21T10:47:00Z");
    fixture.polynomialOrder = c.polynomials ? 3 : 0;
    fixture.quaternionTimes = QuaternionTimes(c.quaternions);
    // Spans both the load and the release, so it must show the full count in between and 0 at the
    // end.
    const HeapDelta heap;
    Load(fixture);
    ASSERT_NE(tree_, nullptr);
    // Each point and each quaternion adds one block, while the arrays that hold them count once
    // whatever their length. Three points with polynomials give 34 + 3 = 37 blocks; four points
    // with nine quaternions give 35 + 4 + 9 = 48.
    const int64_t expected = c.polynomials ? 34 + c.points : 35 + c.points + c.quaternions;
    EXPECT_EQ(heap.LiveBlocks(), expected) << c.points << " points, " << c.quaternions << " quaternions";
    // Begun after the load so that it counts the frees of the release alone; their number must
    // equal the number of blocks built.
    const HeapDelta release;
    tree_.reset();
    EXPECT_EQ(release.Frees(), expected);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

// ---- Failures ------------------------------------------------------------------------------

struct FailureCase {
  // Also serves as the name of the generated test, so it must be unique in the table and consist
  // of letters, digits and underscores.
  const char* name;
  std::function<std::string()> document;  // the support file's content
  // For broken XML the cases ask only for the support file's name, not for the wording of the
  // parser's message.
  std::string printed;                    // what the printed detailed report says
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be shown as the raw bytes of the structure.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

// Takes the folder, the slot and the clean-up from LoaderTest; as GoogleTest makes a new fixture
// object for each test, no cause sees what another left.
class LoadFailure : public LoaderTest, public testing::WithParamInterface<FailureCase> {};

// The caller gets exactly one report, "Cannot load metadata", following none; the cause is
// printed; no tree comes back; and the heap holds what it held before the call.
TEST_P(LoadFailure, PrintsTheCauseAndReportsCannotLoadMetadata) {
  folder_.Write("scene.xml", GetParam().document());
  const PrintedReports printed;
  const HeapDelta heap;
  tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
  // Expected to be 0 while report_ is still held: the report's own storage has no part in this
  // count.
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_EQ(tree_, nullptr);
  ASSERT_NE(report_, nullptr);
  EXPECT_EQ(Text(zkerr_ReportMessage(report_)), "Cannot load metadata");
  EXPECT_EQ(Text(zkerr_ReportFunction(report_)), "LoadDIMDataIntoMetaData");
  EXPECT_EQ(zkerr_ReportSeverity(report_), 2);
  EXPECT_EQ(zkerr_ReportPrevious(report_), nullptr);
  EXPECT_TRUE(printed.Contain(GetParam().printed)) << testing::PrintToString(printed.Lines());
  EXPECT_TRUE(printed.Contain("LoadDIMDataIntoMetaData"));
}

// A new cause needs a change to the default document and a text that only its own failure prints.
// The case cutShort relies on the default document being longer than 2000 characters; a shorter
// one would pass through substr whole and load.
INSTANTIATE_TEST_SUITE_P(
    Causes, LoadFailure,
    testing::Values(
        FailureCase{"otherSensor", Document([](DimapFixture& f) { f.profile = "S6_SENSOR"; }),
                    "DimapDocument cannot be read"},
        // A file the validity test accepts, refused for its tree: core/sensor_profile.h says why.
        FailureCase{"profileInLowerCase", Document([](DimapFixture& f) { f.profile = "phr_sensor"; }),
                    "Wrong sensor type for Pleiades data."},
        FailureCase{"noAttitudes", Document([](DimapFixture& f) { f.polynomialOrder = 0; }),
                    "Pleiades attitude data are not available."},
        FailureCase{"noLookAngles", Document([](DimapFixture& f) { f.lookAngles = 0; }),
                    "Look angle information not available!"},
        FailureCase{"unknownEpsgCode", Document([](DimapFixture& f) { f.crsCode = "urn:ogc:def:crs:EPSG::999999"; }),
                    "Invalid epsgCode"},
        FailureCase{"referenceTimeWithoutClock", Document([](DimapFixture& f) { f.referenceTime = "2012-01-21"; }),
                    "Cannot read the time \"2012-01-21\""},
        FailureCase{"ephemerisTimeCut", Document([](DimapFixture& f) { f.ephemerisTimes[1] = "2012-01-21T10:47"; }),
                    "Cannot read the time \"2012-01-21T10:47\""},
        FailureCase{"quaternionTimeCut", Document([](DimapFixture& f) {
                      // Needed for the list to be used at all: with the default polynomials in
                      // place the loader would prefer them.
                      f.polynomialOrder = 0;
                      // The first time is whole and the second lacks its date, so it is a later
                      // item of the list that fails, not the first.
                      f.quaternionTimes = {"2012-01-21T10:47:50Z", "10:47:51"};
                    }),
                    "Cannot read the time \"10:47:51\""},
        FailureCase{"notXml", [] { return std::string("this is no XML"); }, "scene.xml"},
        FailureCase{"cutShort", [] { return DimapDocumentText({}).substr(0, 2000); }, "scene.xml"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

TEST_F(LoaderTest, ReportsAMissingFile) {
  const PrintedReports printed;
  const HeapDelta heap;
  tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_EQ(tree_, nullptr);
  ASSERT_NE(report_, nullptr);
  EXPECT_EQ(Text(zkerr_ReportMessage(report_)), "Cannot load metadata");
  EXPECT_TRUE(printed.Contain("scene.xml"));
}

// Whatever operation of the DIMAP library throws, and whatever it throws, the load ends in the one
// report with nothing left behind. Runtime errors keep their message; others become the unknown error.
TEST_F(LoaderTest, SurvivesAFailureOfEveryLibraryOperation) {
  folder_.Write("scene.xml", DimapDocumentText({}));
  // The number of library operations is measured on a load that succeeds, so the loop below
  // follows the loader when it comes to use more or fewer of them.
  const int64_t before = zkdimap_test_OperationCount();
  tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
  const int64_t operations = zkdimap_test_OperationCount() - before;
  ASSERT_NE(tree_, nullptr);
  tree_.reset();
  // Guards the test itself: with a count near 0 the loop below would inject next to nothing and
  // still pass.
  ASSERT_GE(operations, 15);

  struct Kind {
    ZkDimapFailure failure;
    const char* printed;
  };
  for (const Kind& kind : {Kind{ZkDimapFailure::kRuntimeError, "injected DIMAP library failure"},
                           Kind{ZkDimapFailure::kBadAlloc, "Unknown error whilst reading DIMAP Document"},
                           Kind{ZkDimapFailure::kNonStandard, "Unknown error whilst reading DIMAP Document"}}) {
    // Operations are numbered from 1, as 0 switches the injection off. At the least count allowed,
    // 15, the three kinds make 45 failing loads.
    for (int64_t n = 1; n <= operations; ++n) {
      const PrintedReports printed;
      const HeapDelta heap;
      zkdimap_test_FailOperation(n, kind.failure);
      tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
      // Switched off before the checks, so that no later use of the library meets an injected
      // failure.
      zkdimap_test_FailOperation(0, kind.failure);
      EXPECT_EQ(heap.LiveBlocks(), 0) << "operation " << n;
      EXPECT_EQ(tree_, nullptr) << "operation " << n;
      ASSERT_NE(report_, nullptr) << "operation " << n;
      EXPECT_EQ(Text(zkerr_ReportMessage(report_)), "Cannot load metadata");
      EXPECT_EQ(zkerr_ReportPrevious(report_), nullptr);
      EXPECT_TRUE(printed.Contain(kind.printed)) << "operation " << n;
      // Freed in each turn; otherwise the next load would start with a slot that still holds a
      // report, and the check for a new one would prove nothing.
      zkerr_DeleteErrorReportEx(&report_);
    }
  }
}

// When the host heap refuses any one allocation the load either fails cleanly or (for a text of the
// document it can do without) succeeds; it never leaks. The profile is a copy the tree cannot do
// without: a refused copy fails the load.
TEST_F(LoaderTest, SurvivesARefusedAllocationAnywhere) {
  DimapFixture fixture;
  fixture.polynomialOrder = 0;
  // The list form is chosen, so the refusals also fall on the blocks that hold quaternions and
  // their times.
  fixture.quaternionTimes = QuaternionTimes(2);
  folder_.Write("scene.xml", DimapDocumentText(fixture));
  int failures = 0;
  // 200 is only a ceiling; the loop normally leaves by the break below. A whole tree of this
  // fixture, with its 3 points and 2 quaternions, holds 35 + 3 + 2 = 40 blocks, so at least that
  // many refusals come first.
  for (int64_t n = 1; n < 200; ++n) {
    const HeapDelta heap;
    zkmsc_test_FailAllocation(n);
    tree_ = LoadDIMDataIntoMetaData(supportFileName_.c_str(), CallerSlot::FromHost(&report_));
    // Tells whether the load got as far as allocation n. If it did not, nothing was refused and
    // this was an ordinary load.
    const bool injected = heap.FailedAllocations() > 0;
    zkmsc_test_FailAllocation(0);
    if (tree_ == nullptr) {
      ++failures;
      ASSERT_NE(report_, nullptr);
      EXPECT_EQ(heap.LiveBlocks(), 0) << "allocation " << n;
    } else {
      // Reached when the refused block was one the tree can do without, and on the last turn,
      // where nothing was refused. In both cases the profile must be there.
      EXPECT_NE(tree_->metadataId->profile, nullptr) << "allocation " << n;
    }
    tree_.reset();
    zkerr_DeleteErrorReportEx(&report_);
    // Checked again after the release, which covers the loads that succeeded: a tree with a text
    // missing must still give back all its blocks.
    EXPECT_EQ(heap.LiveBlocks(), 0) << "allocation " << n;
    // The first n beyond the load's last allocation ends the loop, every earlier one having been
    // refused in its turn.
    if (!injected) break;
  }
  // Shows that refusals really reached the loader and made it fail, rather than each turn having
  // ended in a tree.
  EXPECT_GT(failures, 10);
}

}  // namespace
