// Release of metadata trees: every block once, whatever the tree holds or lacks.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/host_blocks.h"
#include "tests/support/dim_data_builder.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/tree_walk.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

TEST(ReleaseDimData, NullTreeMakesNoHeapCall) {
  const HeapDelta heap;
  ReleaseDimData(nullptr);
  EXPECT_EQ(heap.Allocations(), 0);
  EXPECT_EQ(heap.Frees(), 0);
}

struct ShapeCase {
  const char* name;
  DimDataShape shape;
};

void PrintTo(const ShapeCase& shapeCase, std::ostream* out) { *out << shapeCase.name; }

class CompleteTree : public testing::TestWithParam<ShapeCase> {};

// The heap aborts on a block given back twice, so equal counts mean every block exactly once.
TEST_P(CompleteTree, GivesBackEveryBlockOnce) {
  const HeapDelta heap;
  DimData* data = BuildDimData(GetParam().shape);
  const int64_t blocks = heap.LiveBlocks();
  ASSERT_GT(blocks, 0);
  ReleaseDimData(data);
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_EQ(heap.Frees(), blocks);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CompleteTree,
                         testing::Values(ShapeCase{"list", {4, 3, 2, false, false}},
                                         ShapeCase{"oneOfEach", {1, 1, 1, false, false}},
                                         ShapeCase{"polynomials", {4, 5, 0, true, false}},
                                         ShapeCase{"emptyArrays", {0, 0, 0, true, false}},
                                         ShapeCase{"reservedFamily", {4, 3, 2, false, true}},
                                         ShapeCase{"reservedFamilyWithPolynomials", {2, 2, 0, true, true}}),
                         [](const testing::TestParamInfo<ShapeCase>& param) { return param.param.name; });

// The release test above is only as good as the tree it releases: with the reserved family, every
// member of every record is filled but the attitude form not asked for.
TEST(BuildDimData, FillsEveryListedMember) {
  for (bool polynomials : {false, true}) {
    DimData* data = BuildDimData({2, 2, 2, polynomials, true});
    std::vector<std::string> nulls;
    for (const WalkedMember& member : WalkTree(*data)) {
      if (member.pointer && member.empty) nulls.push_back(member.path);
    }
    ReleaseDimData(data);
    EXPECT_EQ(nulls, std::vector<std::string>{polynomials ? "tree.geometry.attitudes.list"
                                                          : "tree.geometry.attitudes.polynomials"});
  }
}

// The reserved entry list of two entries is walked to its bottom: each entry's two texts, the
// entries array, the list, the owner and the group.
TEST(ReleaseDimData, WalksReservedEntryListToTheBottom) {
  const HeapDelta heap;
  DimData* data = BuildDimData({1, 1, 1, false, false});
  const int64_t withoutGroup = heap.LiveBlocks();
  auto* groupB = data->coordRefSys->projection->reservedGroupB = NewHostRecord<DimReservedGroupB>();
  groupB->listOwner = NewHostRecord<DimReservedListOwner>();
  auto* entries = groupB->listOwner->entryList = NewHostRecord<DimReservedEntryList>();
  entries->count = 2;
  entries->items = NewHostArray<DimReservedEntry>(2);
  for (int32_t i = 0; i < 2; ++i) {
    entries->items[i].text1 = NewText(u"first");
    entries->items[i].text2 = NewText(u"second");
  }
  ASSERT_EQ(heap.LiveBlocks(), withoutGroup + 8);
  ReleaseDimData(data);
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_EQ(heap.Frees(), withoutGroup + 8);
}

// Trees whose building stopped part-way: null members, cells holding null, arrays still null
// while their count is set.
struct PartialCase {
  const char* name;
  std::function<DimData*()> build;
};

void PrintTo(const PartialCase& partialCase, std::ostream* out) { *out << partialCase.name; }

class PartialTree : public testing::TestWithParam<PartialCase> {};

TEST_P(PartialTree, IsReleasedWithoutFault) {
  const HeapDelta heap;
  DimData* data = GetParam().build();
  ReleaseDimData(data);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

DimData* RootOnly() { return NewHostRecord<DimData>(); }

DimData* EmptyCells() {
  DimData* data = NewHostRecord<DimData>();
  data->frameVertices = NewHostRecord<DimFrameVertices*>();
  data->geometry = NewHostRecord<DimGeometry>();
  data->geometry->attitudes = NewHostRecord<DimAttitudes*>();
  return data;
}

DimData* CountsWithoutArrays() {
  DimData* data = NewHostRecord<DimData>();
  data->frameVertices = NewHostRecord<DimFrameVertices*>();
  *data->frameVertices = NewHostRecord<DimFrameVertices>();
  (*data->frameVertices)->count = 4;
  data->sources = NewHostRecord<DimSources>();
  data->sources->count = 1;
  data->geometry = NewHostRecord<DimGeometry>();
  data->geometry->ephemeris = NewHostRecord<DimEphemeris>();
  data->geometry->ephemeris->points = NewHostRecord<DimEphemerisPoints>();
  data->geometry->ephemeris->points->count = 7;
  data->geometry->attitudes = NewHostRecord<DimAttitudes*>();
  *data->geometry->attitudes = NewHostRecord<DimAttitudes>();
  (*data->geometry->attitudes)->list = NewHostRecord<DimQuaternionList>();
  (*data->geometry->attitudes)->list->count = 5;
  data->geometry->sensorModel = NewHostRecord<DimSensorModel>();
  data->geometry->sensorModel->lookAngles = NewHostRecord<DimLookAngles>();
  data->geometry->sensorModel->lookAngles->count = 1;
  return data;
}

// Arrays whose element texts were not yet read, and records without their sub-records.
DimData* ArraysWithoutTexts() {
  DimData* data = NewHostRecord<DimData>();
  data->metadataId = NewHostRecord<DimMetadataId>();
  data->coordRefSys = NewHostRecord<DimCoordRefSys>();
  data->coordRefSys->projection = NewHostRecord<DimProjection>();
  data->coordRefSys->projection->projType = NewText(u"GEOGRAPHIC2D");
  data->sources = NewHostRecord<DimSources>();
  data->sources->count = 1;
  data->sources->items = NewHostArray<DimSourceInformation>(1);
  data->geometry = NewHostRecord<DimGeometry>();
  data->geometry->ephemeris = NewHostRecord<DimEphemeris>();
  DimEphemerisPoints& points = *(data->geometry->ephemeris->points = NewHostRecord<DimEphemerisPoints>());
  points.count = 3;
  points.points = NewHostArray<DimEphemerisPoint>(3);
  points.points[0].time = NewText(u"2012-01-21T10:48:00Z");
  data->geometry->sensorModel = NewHostRecord<DimSensorModel>();
  data->geometry->sensorModel->timeStamp = NewHostRecord<DimTimeStamp>();
  return data;
}

INSTANTIATE_TEST_SUITE_P(Stages, PartialTree,
                         testing::Values(PartialCase{"rootOnly", RootOnly}, PartialCase{"emptyCells", EmptyCells},
                                         PartialCase{"countsWithoutArrays", CountsWithoutArrays},
                                         PartialCase{"arraysWithoutTexts", ArraysWithoutTexts}),
                         [](const testing::TestParamInfo<PartialCase>& param) { return param.param.name; });

}  // namespace
