// The JSON rules on hand-built records, including what real trees never hold: NaN and infinite
// numbers, absent records and cells, an empty array, a record's member order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/program/generic_parameters_json.h"
#include "host/program/tree_json.h"

namespace {

// The records live on the stack and are linked by hand, so the tree borrows them and nothing here
// frees it. Members left null stand for absent records.
TEST(HostJson, TreeRules) {
  char16_t profile[] = u"PNEO_SENSOR";
  DimMetadataId metadataId{nullptr, profile};
  DimFrameVertex vertices[2] = {{1.5, std::nan(""), 1.0, 2.0},
                                {3.0, 4.0, std::numeric_limits<double>::infinity(), 6.0}};
  DimFrameVertices frame{2, vertices};
  // A cell needs a pointer variable of its own whose address goes into the tree; the JSON shows no
  // trace of this extra level.
  DimFrameVertices* frameCell = &frame;
  // An empty list is still a record: it is written with count 0 and null items, unlike an absent
  // list, which is null as a whole.
  DimQuaternionList emptyList{0, nullptr};
  DimAttitudes attitudes{nullptr, &emptyList};
  DimAttitudes* attitudesCell = &attitudes;
  DimGeometry geometry{nullptr, &attitudesCell, nullptr};
  DimData tree{};
  tree.metadataId = &metadataId;
  tree.frameVertices = &frameCell;
  tree.geometry = &geometry;

  const nlohmann::ordered_json json = TreeJson(&tree);
  // The JSON type keeps insertion order, so the collected names show the order in which the writer
  // added them, absent records included.
  std::vector<std::string> members;
  for (const auto& item : json.items()) members.push_back(item.key());
  EXPECT_EQ(members, (std::vector<std::string>{"metadataId", "frameVertices", "coordRefSys", "rasterCS",
                                               "rasterDimensions", "rasterEncoding", "sources", "geometry"}));
  EXPECT_TRUE(json["metadataId"]["reservedText"].is_null());
  EXPECT_EQ(json["metadataId"]["profile"], "PNEO_SENSOR");
  EXPECT_EQ(json["frameVertices"]["count"], 2);  // the cell is written as the record it holds
  EXPECT_EQ(json["frameVertices"]["vertices"][0]["lon"], 1.5);
  EXPECT_TRUE(json["frameVertices"]["vertices"][0]["lat"].is_null());  // NaN
  EXPECT_TRUE(json["frameVertices"]["vertices"][1]["row"].is_null());  // infinity
  EXPECT_EQ(json["frameVertices"]["vertices"][1]["col"], 6.0);
  EXPECT_TRUE(json["coordRefSys"].is_null());
  EXPECT_TRUE(json["geometry"]["ephemeris"].is_null());
  EXPECT_TRUE(json["geometry"]["attitudes"]["polynomials"].is_null());
  EXPECT_EQ(json["geometry"]["attitudes"]["list"]["count"], 0);
  EXPECT_TRUE(json["geometry"]["attitudes"]["list"]["items"].is_null());

  // Here the cell pointer itself is null, one level above the null records tested so far; it must
  // give null without being followed.
  DimGeometry noCell{nullptr, nullptr, nullptr};
  tree.geometry = &noCell;
  tree.frameVertices = nullptr;
  const nlohmann::ordered_json bare = TreeJson(&tree);
  EXPECT_TRUE(bare["geometry"]["attitudes"].is_null());
  EXPECT_TRUE(bare["frameVertices"].is_null());
  EXPECT_TRUE(TreeJson(nullptr).is_null());
}

// Mostly zeroed parameters with a few marked values, placed at the ends of their arrays where a
// loop that stops early would miss them: corner 3 of 4, matrix entry 8 of 9, sample 200 of 201.
TEST(HostJson, GenericParametersWritesEveryFieldAndAllSamples) {
  GenericParameters parameters{};
  char16_t date[] = u"2013:3:14";
  parameters.date = date;
  // The date has 9 characters and the length says 10; the JSON must carry the text without its
  // terminator and the length as given.
  parameters.dateLength = 10;
  parameters.referenceSecondsOfDay = 37230.5;
  // The zero in the middle and the NaN at the end must both keep their places: the array stays 7
  // long, with null for the NaN.
  double coefficients[7] = {1.0, 2.0, 3.0, 0.0, 5.0, 6.0, std::nan("")};
  parameters.lookAngleCoeffCount = 7;
  parameters.lookAngleCoeffs = coefficients;
  parameters.corners[3] = {7.5, -8.5};
  parameters.matrix3x3[8] = 1.0;
  std::vector<GenericSample> samples(201);
  samples[200].angle3 = 0.25;
  parameters.sampleCount = 201;
  parameters.samples = samples.data();
  parameters.presetInt2 = 5;

  const nlohmann::ordered_json json = GenericParametersJson(&parameters);
  // Counts the members at the top level, so a field added to or dropped from the JSON fails here
  // even if no line below names it.
  EXPECT_EQ(json.size(), 18u);
  EXPECT_EQ(json["date"], "2013:3:14");
  EXPECT_EQ(json["dateLength"], 10);
  EXPECT_EQ(json["referenceSecondsOfDay"], 37230.5);
  ASSERT_EQ(json["lookAngleCoeffs"].size(), 7u);
  EXPECT_EQ(json["lookAngleCoeffs"][4], 5.0);
  EXPECT_TRUE(json["lookAngleCoeffs"][6].is_null());
  EXPECT_EQ(json["corners"][3]["lat"], -8.5);
  EXPECT_EQ(json["matrix3x3"].size(), 9u);
  EXPECT_EQ(json["matrix3x3"][8], 1.0);
  ASSERT_EQ(json["samples"].size(), 201u);
  EXPECT_EQ(json["samples"][200]["angle3"], 0.25);
  EXPECT_EQ(json["samples"][0].size(), 10u);
  EXPECT_EQ(json["presetInt2"], 5);
  EXPECT_FALSE(json.contains("libraryBytes160"));

  // The counts still say 201 and 7. A missing array is written as null, not as an empty array, and
  // must not be read.
  parameters.samples = nullptr;
  parameters.lookAngleCoeffs = nullptr;
  const nlohmann::ordered_json empty = GenericParametersJson(&parameters);
  EXPECT_TRUE(empty["samples"].is_null());
  EXPECT_TRUE(empty["lookAngleCoeffs"].is_null());
  EXPECT_TRUE(GenericParametersJson(nullptr).is_null());
}

}  // namespace
