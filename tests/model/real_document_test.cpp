// The generic parameters of real Pleiades documents, loaded through the plug-in's own loader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "model/generic_parameters.h"
#include "model/interpolation.h"
#include "tests/model/host_records.h"
#include "tests/support/document_folders.h"
#include "tests/support/record_checks.h"
#include "tests/support/temp_folder.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

namespace fs = std::filesystem;

// A handle as the host holds it before the generic parameters are asked: names only, no tree.
// The document is copied into a temporary folder as scene.xml beside an empty scene.tif.
class SceneHandle {
 public:
  explicit SceneHandle(const fs::path& document)
      : handle_(folder_.Write("scene.tif", ""), folder_.Copy(document, "scene.xml")) {}
  SensorMetaData* Get() const { return handle_.Get(); }

 private:
  TempFolder folder_;
  UnloadedHandle handle_;
};

GenericParameters* Extract(SensorMetaData* handle, GenericParameters* parameters = nullptr) {
  int32_t intOut = 0;
  double doubleOut = 0.0;
  ErrorReport* report = nullptr;
  GenericParameters* result = pleiadesExtractGenericParams(handle, parameters, 0, &intOut, &doubleOut, &report);
  EXPECT_THAT(ReportMessages(report), testing::IsEmpty());
  zkerr_DeleteErrorReportEx(&report);
  return result;
}

const fs::path kPhr1aScene = RealDocument("phr", "285_DIM_PHR1A_P_201303310839568_SEN_620285101-001.XML");

TEST(RealPhrDocument, RecordOfAPolynomialAttitudeScene) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  SceneHandle scene(kPhr1aScene);
  GenericParameters* p = Extract(scene.Get());
  ASSERT_NE(p, nullptr);
  ASSERT_THAT(RecordDefects(*p), testing::IsEmpty());
  // START 2013-03-31T08:39:56.8190000Z, LINE_PERIOD 0.0735 ms, 40000 × 15872, FOCAL_LENGTH 12.9 m,
  // DETECTOR_SIZE_COL 13e-06 m.
  EXPECT_EQ(zktxt::ToUtf8(p->date), "2013:3:31");
  EXPECT_EQ(p->dateLength, 10);
  EXPECT_DOUBLE_EQ(p->referenceSecondsOfDay, 31196.819);
  EXPECT_DOUBLE_EQ(p->linePeriod, 7.35e-05);
  EXPECT_EQ(p->columns, 40000);
  EXPECT_EQ(p->rows, 15872);
  EXPECT_NEAR(p->focalLength, 12900.0, 1e-9);
  EXPECT_NEAR(p->pixelSize, 0.013, 1e-15);
  const double corners[4][2] = {{31.80188848059456, 41.36572078733516},
                                {32.0773402466064, 41.37445752941984},
                                {32.07774210471229, 41.2982934651835},
                                {31.80129386226897, 41.28825129259548}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(p->corners[i].lon, corners[i][0]) << i;
    EXPECT_DOUBLE_EQ(p->corners[i].lat, corners[i][1]) << i;
  }
  EXPECT_NEAR(p->pixelToFocalPlane[2], -0.013 * 39999.0 / 2.0, 1e-9);
  EXPECT_NEAR(p->pixelToFocalPlane[5], 0.013 * 15871.0 / 2.0, 1e-9);
  // XLOS_0 −0.014222, XLOS_1 7.113e-07, YLOS_0 8e-05, no YLOS_1; T2 / T0 = −19999.5:
  // c1 = −12900 × (−0.014222 + 7.113e-07 × 19999.5), c2 = 1 − 12900 × 7.113e-07 / 0.013, c4 = 12900 × 8e-05.
  const double coefficients[7] = {1.0, -12900.0 * 3.64435e-06, 1.0 - 0.70582846153846, 0.0, 1.032, 0.0, 0.0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(p->lookAngleCoeffs[i], coefficients[i], 1e-9) << i;
  EXPECT_EQ(p->samples[0].relTime, -2.0 * p->linePeriod);
  EXPECT_NEAR(p->samples[200].relTime, p->linePeriod * 15873.0, 1e-12);
  ReleaseGenericParameters(p);
}

TEST(RealPhrDocument, LoadsTheTreeOnceAndKeepsIt) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  SceneHandle scene(kPhr1aScene);
  ASSERT_EQ(scene.Get()->dimData, nullptr);
  GenericParameters* p = Extract(scene.Get());
  const DimData* loaded = scene.Get()->dimData;
  ASSERT_NE(loaded, nullptr);
  const int64_t live = zkmsc_test_HeapStats().liveBlocks;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Extract(scene.Get(), p), p);
    EXPECT_EQ(scene.Get()->dimData, loaded);
    EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, live);
  }
  ReleaseGenericParameters(p);
}

class EveryPhrDocument : public testing::TestWithParam<fs::path> {};

TEST_P(EveryPhrDocument, EphemerisGivesEachPointAtItsOwnTime) {
  SceneHandle scene(GetParam());
  GenericParameters* p = Extract(scene.Get());
  ASSERT_NE(p, nullptr);
  const DimEphemerisPoints& points = *scene.Get()->dimData->geometry->ephemeris->points;
  ASSERT_GE(points.count, 8);
  for (int32_t i = 0; i < points.count; ++i) {
    SCOPED_TRACE(i);
    const DimEphemerisPoint& point = points.points[i];
    DimEphemerisPoint query{};
    query.relTime = point.relTime;
    ASSERT_TRUE(InterpolateEphemeris(&query, &points));
    EXPECT_EQ(query.posX, point.posX);
    EXPECT_EQ(query.posY, point.posY);
    EXPECT_EQ(query.posZ, point.posZ);
    EXPECT_EQ(query.velX, point.velX);
    EXPECT_EQ(query.velY, point.velY);
    EXPECT_EQ(query.velZ, point.velZ);
  }
  ReleaseGenericParameters(p);
}

TEST_P(EveryPhrDocument, SamplesAreSmooth) {
  SceneHandle scene(GetParam());
  GenericParameters* p = Extract(scene.Get());
  ASSERT_NE(p, nullptr);
  const GenericSample* s = p->samples;
  // Positions move metres per sample and bend by a fraction of a millimetre; the attitude turns by
  // microradians per sample and bends by nanoradians. A misplaced sample or window shows as a kink.
  double largestBend = 0.0;
  double smallestMove = 1e30;
  double largestTurnBend = 0.0;
  for (int k = 1; k < 200; ++k) {
    const double before[6] = {s[k - 1].posX,   s[k - 1].posY,   s[k - 1].posZ,
                              s[k - 1].angle1, s[k - 1].angle2, s[k - 1].angle3};
    const double at[6] = {s[k].posX, s[k].posY, s[k].posZ, s[k].angle1, s[k].angle2, s[k].angle3};
    const double after[6] = {s[k + 1].posX,   s[k + 1].posY,   s[k + 1].posZ,
                             s[k + 1].angle1, s[k + 1].angle2, s[k + 1].angle3};
    for (int i = 0; i < 3; ++i) {
      largestBend = std::max(largestBend, std::fabs(after[i] - 2.0 * at[i] + before[i]));
      smallestMove = std::min(smallestMove, std::fabs(after[i] - at[i]));
    }
    for (int i = 3; i < 6; ++i) {
      ASSERT_TRUE(std::isfinite(at[i]));
      largestTurnBend = std::max(largestTurnBend, std::fabs(after[i] - 2.0 * at[i] + before[i]));
    }
  }
  EXPECT_GT(smallestMove, 1.0);
  EXPECT_LT(largestBend, 1e-4 * smallestMove);
  EXPECT_LT(largestTurnBend, 1e-7);
  ReleaseGenericParameters(p);
}

TEST_P(EveryPhrDocument, NoJumpWhereTheWindowMoves) {
  SceneHandle scene(GetParam());
  GenericParameters* p = Extract(scene.Get());
  ASSERT_NE(p, nullptr);
  const DimEphemerisPoints& points = *scene.Get()->dimData->geometry->ephemeris->points;
  // Halfway between two points the nearest one changes and with it, inside the list, the window.
  // From just before, extrapolate linearly to just after; the two windows must agree there to well
  // under the millimetre to which the documents write positions.
  constexpr double kEpsilon = 1e-4;
  for (int32_t i = 0; i + 1 < points.count; ++i) {
    SCOPED_TRACE(i);
    const double middle = 0.5 * (points.points[i].relTime + points.points[i + 1].relTime);
    DimEphemerisPoint farBefore{}, before{}, after{};
    farBefore.relTime = middle - 3.0 * kEpsilon;
    before.relTime = middle - kEpsilon;
    after.relTime = middle + kEpsilon;
    ASSERT_TRUE(InterpolateEphemeris(&farBefore, &points));
    ASSERT_TRUE(InterpolateEphemeris(&before, &points));
    ASSERT_TRUE(InterpolateEphemeris(&after, &points));
    EXPECT_NEAR(after.posX, 2.0 * before.posX - farBefore.posX, 1e-3);
    EXPECT_NEAR(after.posY, 2.0 * before.posY - farBefore.posY, 1e-3);
    EXPECT_NEAR(after.posZ, 2.0 * before.posZ - farBefore.posZ, 1e-3);
    EXPECT_NEAR(after.velX, 2.0 * before.velX - farBefore.velX, 1e-5);
    EXPECT_NEAR(after.velY, 2.0 * before.velY - farBefore.velY, 1e-5);
    EXPECT_NEAR(after.velZ, 2.0 * before.velZ - farBefore.velZ, 1e-5);
  }
  ReleaseGenericParameters(p);
}

// No instance in a clone without the real documents.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryPhrDocument);
INSTANTIATE_TEST_SUITE_P(RealPhr, EveryPhrDocument, testing::ValuesIn(RealDocuments("phr")),
                         [](const testing::TestParamInfo<fs::path>& param) {
                           std::string name = param.param.stem().string();
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
