// The assembly of the generic parameters from trees built in memory: every field, the focal-length
// rule, the transform, the look-angle coefficients, the sample table, refills, and the calls that
// fail (short footprint, incomplete tree, refused heap blocks).
#include "model/generic_parameters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "tests/model/host_records.h"
#include "tests/model/scene_tree.h"
#include "tests/support/record_checks.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Function(const ErrorReport* report) { return zktxt::ToUtf8(zkerr_ReportFunction(report)); }

// Calls the assembly on a tree, giving the toolkit a report slot as the boundary does.
struct Call {
  GenericParameters* result = nullptr;  // the filled record; null when the call failed
  std::string failure;                  // why it failed; "" on success
  ErrorReport* toolkitReports = nullptr;

  Call(const DimData& data, GenericParameters* parameters) {
    const GenericParametersResult assembled = AssembleGenericParameters(data, parameters, &toolkitReports);
    result = assembled.record;
    if (assembled.failure != nullptr) failure = zktxt::ToUtf8(assembled.failure);
  }
  ~Call() { zkerr_DeleteErrorReportEx(&toolkitReports); }
};

// A record the caller made, with preset fields and library bytes of its own.
GenericParameters* CallersRecord() {
  GenericParameters* record = zkgop_GenericParametersCreate(nullptr);
  std::memset(record->libraryBytes004, 0xA5, sizeof record->libraryBytes004);
  std::memset(record->libraryBytes110, 0xA5, sizeof record->libraryBytes110);
  std::memset(record->libraryBytes160, 0xA5, sizeof record->libraryBytes160);
  record->presetValues[0] = 1.5;
  record->presetValues[1] = 2.5;
  record->presetValues[2] = 3.5;
  record->presetInt1 = 7;
  record->presetInt2 = 8;
  record->matrix3x3[4] = -3.0;
  return record;
}

TEST(AssembleGenericParameters, FillsEveryFieldOfANewRecord) {
  SceneTree tree;
  Call call(tree.data, nullptr);
  GenericParameters* p = call.result;
  ASSERT_NE(p, nullptr);
  ASSERT_THAT(RecordDefects(*p), testing::IsEmpty());
  EXPECT_EQ(call.failure, "");

  EXPECT_EQ(zktxt::ToUtf8(p->date), "2013:3:14");
  EXPECT_EQ(p->dateLength, 10);
  EXPECT_EQ(p->referenceSecondsOfDay, 37230.5);
  EXPECT_EQ(p->linePeriod, 1e-4);
  EXPECT_EQ(p->columns, 20000);
  EXPECT_EQ(p->rows, 30000);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p->corners[i].lon, 10.0 + i);
    EXPECT_EQ(p->corners[i].lat, 40.0 - 0.5 * i);
  }
  EXPECT_NEAR(p->focalLength, 12900.0, 1e-9);
  EXPECT_NEAR(p->pixelSize, 0.013, 1e-15);

  const double transform[6] = {0.013, 0.0, -129.9935, 0.0, -0.013, 194.9935};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p->pixelToFocalPlane[i], transform[i], 1e-12) << i;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p->matrix3x3[i], identity[i]) << i;

  // f = 12900, T0 = 0.013, T2 = −129.9935 (the row term T5 = 194.9935 must not enter):
  // 1, −f(0.01 + 0.0099995), 1 − f·1e-6/0.013, 0, f(0.002 + 0.00299985), f·3e-7/0.013, 0.
  const double coefficients[7] = {1.0, -257.99355, 1.0 - 12.9 / 13.0, 0.0, 64.498065, 3.87 / 13.0, 0.0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(p->lookAngleCoeffs[i], coefficients[i], 1e-9) << i;

  EXPECT_EQ(p->presetValues[0], 5000.0);
  EXPECT_EQ(p->presetValues[1], 5000.0);
  EXPECT_EQ(p->presetValues[2], 5000.0);
  EXPECT_EQ(p->presetInt1, 1);
  EXPECT_EQ(p->presetInt2, 5);
  ReleaseGenericParameters(p);
}

TEST(AssembleGenericParameters, SampleTimesSpanTheSceneWithTwoLinesBeforeAndOneAfter) {
  SceneTree tree;
  tree.raster.nRows = 1234.0;
  tree.timeStamp.linePeriod = 0.0735;
  Call call(tree.data, nullptr);
  const GenericSample* s = call.result->samples;
  EXPECT_EQ(s[0].relTime, -2.0 * 0.0735);
  EXPECT_NEAR(s[200].relTime, 0.0735 * 1235.0, 1e-12);
  const double step = 0.0735 * (1234.0 + 3.0) / 200.0;
  for (int k = 1; k < 201; ++k) EXPECT_NEAR(s[k].relTime - s[k - 1].relTime, step, 1e-12) << k;
  ReleaseGenericParameters(call.result);
}

TEST(AssembleGenericParameters, SamplesHoldTheOrbitAtTheirTimes) {
  SceneTree tree;
  tree.timeStamp.linePeriod = 2e-4;  // the samples span −0.0004 s to 6.0002 s: the window moves
  Call call(tree.data, nullptr);
  for (int k = 0; k < 201; ++k) {
    const GenericSample& s = call.result->samples[k];
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.posX, SceneTree::LinearPosition(0, s.relTime), 1e-6);
    EXPECT_NEAR(s.posY, SceneTree::LinearPosition(1, s.relTime), 1e-6);
    EXPECT_NEAR(s.posZ, SceneTree::LinearPosition(2, s.relTime), 1e-6);
    EXPECT_NEAR(s.velX, SceneTree::Velocity(0), 1e-9);
    EXPECT_NEAR(s.velY, SceneTree::Velocity(1), 1e-9);
    EXPECT_NEAR(s.velZ, SceneTree::Velocity(2), 1e-9);
  }
  ReleaseGenericParameters(call.result);
}

// With attitudes (1, 0, 0, r·x), a turn about the third axis by θ = 2·atan(r·x), the angles are
// angle1 = ±π (the sign of a zero decides), angle2 = 0 and angle3 = π/2 − θ; x is the list's time t
// or the polynomials' u.
void ExpectTurnAboutThirdAxis(const GenericSample& s, double x) {
  const double theta = 2.0 * std::atan(SceneTree::kTurnRate * x);
  EXPECT_NEAR(std::fabs(s.angle1), std::numbers::pi, 1e-12);
  EXPECT_NEAR(s.angle2, 0.0, 1e-12);
  EXPECT_NEAR(s.angle3, std::numbers::pi / 2 - theta, 1e-12);
}

TEST(AssembleGenericParameters, ListedAttitudesAreInterpolatedAtTheSampleTimes) {
  SceneTree tree;
  tree.timeStamp.linePeriod = 2e-4;
  Call call(tree.data, nullptr);
  for (int k = 0; k < 201; k += 20) {
    SCOPED_TRACE(k);
    ExpectTurnAboutThirdAxis(call.result->samples[k], call.result->samples[k].relTime);
  }
  ReleaseGenericParameters(call.result);
}

TEST(AssembleGenericParameters, PolynomialAttitudesAreEvaluatedOnSecondsOfDay) {
  SceneTree tree;
  tree.timeStamp.linePeriod = 2e-4;
  const double offset = 37229.5;  // one second before the reference time of day 37230.5
  const double scale = 0.5;
  tree.UsePolynomials(offset, scale);
  // The list is left out of the tree; were it read, its NaN would show in every angle.
  for (DimQuaternion& q : tree.quaternions) q.q0 = kNaN;
  Call call(tree.data, nullptr);
  for (int k = 0; k < 201; k += 20) {
    const GenericSample& s = call.result->samples[k];
    SCOPED_TRACE(k);
    ExpectTurnAboutThirdAxis(s, ((s.relTime + 37230.5) - offset) / scale);
  }
  ReleaseGenericParameters(call.result);
}

TEST(AssembleGenericParameters, PolynomialsUseAllSixCoefficientsWhateverTheirOrder) {
  SceneTree tree;
  tree.UsePolynomials(37230.5, 1.0);  // u = t
  tree.polynomials.order = 1;
  tree.polynomials.q3Coeffs[1] = 0.0;
  tree.polynomials.q3Coeffs[5] = 0.5;  // q3 = 0.5·u⁵, above the stated order
  tree.timeStamp.linePeriod = 1e-3;    // t up to 30 s
  Call call(tree.data, nullptr);
  const GenericSample& last = call.result->samples[200];
  const double u = last.relTime;
  EXPECT_NEAR(last.angle3, std::numbers::pi / 2 - 2.0 * std::atan(0.5 * std::pow(u, 5)), 1e-12);
  ReleaseGenericParameters(call.result);
}

TEST(AssembleGenericParameters, DateTextAndSecondsOfDay) {
  struct Case {
    std::u16string referenceTime;
    std::string date;
    int32_t dateLength;
    double secondsOfDay;
  };
  const Case cases[] = {
      {u"2013-03-14T10:20:30.5", "2013:3:14", 10, 37230.5},
      {u"2012-01-21T23:59:59.75Z", "2012:1:21", 10, 86399.75},
      {u"2025-11-09T00:00:00.000000Z", "2025:11:9", 10, 0.0},
      {u"2013-03-31T08:39:56.8190000Z", "2013:3:31", 10, 31196.8190000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zktxt::Utf16ToUtf8(c.referenceTime));
    SceneTree tree;
    tree.SetReferenceTime(c.referenceTime);
    Call call(tree.data, nullptr);
    EXPECT_EQ(zktxt::ToUtf8(call.result->date), c.date);
    EXPECT_EQ(call.result->dateLength, c.dateLength);
    EXPECT_EQ(call.result->referenceSecondsOfDay, c.secondsOfDay);
    ReleaseGenericParameters(call.result);
  }
}

TEST(AssembleGenericParameters, FocalLengthRule) {
  struct Case {
    const char* name;
    double focalLength;
    double detectorSizeX;
    const char16_t* imagingMode;  // null: none
    double expectedFocalLength;
    double expectedPixelSize;
  };
  const Case cases[] = {
      {"metres below 100: scaled", 12.9, 1.3e-05, u"P", 12900.0, 0.013},
      {"metres below 100, any mode", 99.5, 2e-05, u"MS", 99500.0, 0.02},
      {"exactly 100: constant, P", 100.0, 2e-05, u"P", 12900.0, 0.013},
      {"above 100, P", 1300.0, 2e-05, u"P", 12900.0, 0.013},
      {"lower-case p", 100.0, 2e-05, u"p", 12900.0, 0.052},
      {"longer word starting with P", 100.0, 2e-05, u"PAN", 12900.0, 0.052},
      {"empty mode", 100.0, 2e-05, u"", 12900.0, 0.052},
      {"no mode", 100.0, 2e-05, nullptr, 12900.0, 0.052},
      {"NaN is not below 100", kNaN, 2e-05, u"P", 12900.0, 0.013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneTree tree;
    tree.instrument.focalLength = c.focalLength;
    tree.instrument.detectorSizeX = c.detectorSizeX;
    tree.instrument.detectorSizeY = 1.0;  // never used
    tree.SetImagingMode(c.imagingMode);
    Call call(tree.data, nullptr);
    EXPECT_NEAR(call.result->focalLength, c.expectedFocalLength, 1e-9);
    EXPECT_NEAR(call.result->pixelSize, c.expectedPixelSize, 1e-15);
    EXPECT_EQ(call.result->pixelToFocalPlane[0], call.result->pixelSize);
    EXPECT_EQ(call.result->pixelToFocalPlane[4], -call.result->pixelSize);
    ReleaseGenericParameters(call.result);
  }
}

TEST(AssembleGenericParameters, TransformFollowsTheTruncatedImageSize) {
  SceneTree tree;
  tree.raster.nCols = 641.0;
  tree.raster.nRows = 481.0;
  tree.instrument.focalLength = 100.0;
  tree.SetImagingMode(u"MS");  // pixel size 0.052
  Call call(tree.data, nullptr);
  const double expected[6] = {0.052, 0.0, -0.052 * 640.0 / 2.0, 0.0, -0.052, 0.052 * 480.0 / 2.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(call.result->pixelToFocalPlane[i], expected[i], 1e-12) << i;
  ReleaseGenericParameters(call.result);
}

TEST(AssembleGenericParameters, RefillKeepsPresetsAndLeavesOneOfEachBlock) {
  const ZkHeapStats before = zkmsc_test_HeapStats();
  {
    SceneTree tree;
    GenericParameters* record = CallersRecord();
    GenericParameters preset;
    std::memcpy(&preset, record, sizeof preset);
    int64_t liveAfterFirst = 0;
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      tree.SetReferenceTime(round % 2 == 0 ? u"2013-03-14T10:20:30.5" : u"2012-01-02T03:04:05");
      Call call(tree.data, record);
      ASSERT_EQ(call.result, record);
      EXPECT_EQ(call.failure, "");
      EXPECT_EQ(zktxt::ToUtf8(record->date), round % 2 == 0 ? "2013:3:14" : "2012:1:2");
      // Presets and the library's own bytes stay as the caller left them.
      EXPECT_EQ(record->presetValues[0], 1.5);
      EXPECT_EQ(record->presetValues[1], 2.5);
      EXPECT_EQ(record->presetValues[2], 3.5);
      EXPECT_EQ(record->presetInt1, 7);
      EXPECT_EQ(record->presetInt2, 8);
      EXPECT_EQ(std::memcmp(record->libraryBytes004, preset.libraryBytes004, sizeof preset.libraryBytes004), 0);
      EXPECT_EQ(std::memcmp(record->libraryBytes110, preset.libraryBytes110, sizeof preset.libraryBytes110), 0);
      EXPECT_EQ(std::memcmp(record->libraryBytes160, preset.libraryBytes160, sizeof preset.libraryBytes160), 0);
      EXPECT_EQ(record->matrix3x3[4], 1.0);
      // One date, one coefficient array and one sample table: refills give the old ones back.
      const int64_t live = zkmsc_test_HeapStats().liveBlocks;
      if (round == 0) liveAfterFirst = live;
      EXPECT_EQ(live, liveAfterFirst);
    }
    ReleaseGenericParameters(record);
  }
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, before.liveBlocks);
}

// Runs a call that must fail; checks that it gives no record and the message, leaves a passed record
// byte for byte as it was, and keeps nothing.
void ExpectFailedCall(const DimData& data, bool refill, const std::string& message) {
  const int64_t liveBefore = zkmsc_test_HeapStats().liveBlocks;
  GenericParameters* record = refill ? CallersRecord() : nullptr;
  GenericParameters copy{};
  if (record != nullptr) std::memcpy(&copy, record, sizeof copy);
  {
    Call call(data, record);
    EXPECT_EQ(call.result, nullptr);
    EXPECT_EQ(call.failure, message);
    if (record != nullptr) {
      EXPECT_EQ(std::memcmp(&copy, record, sizeof copy), 0);
    }
  }
  ReleaseGenericParameters(record);
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, liveBefore);
}

TEST(AssembleGenericParameters, FootprintOfFewerThanFourVerticesFailsTheCall) {
  for (int count : {0, 1, 3}) {
    for (bool refill : {false, true}) {
      SCOPED_TRACE(count);
      SceneTree tree;
      tree.SetVertexCount(count);  // exactly count vertices: a read past them shows under the sanitizer
      ExpectFailedCall(tree.data, refill, "Footprint has fewer than four vertices.");
    }
  }
}

// A tree loads an ephemeris without points as a count of 0, its array whatever the host heap gave
// (null or a block); its samples would all be interpolated from nothing, at the centre of the Earth.
TEST(AssembleGenericParameters, AnEphemerisWithoutPointsFailsTheCall) {
  for (const bool nullArray : {false, true}) {
    for (const bool refill : {false, true}) {
      SCOPED_TRACE(std::string(nullArray ? "null array" : "a block") + (refill ? ", refill" : ", new record"));
      SceneTree tree;
      tree.ephemerisList.count = 0;
      if (nullArray) tree.ephemerisList.points = nullptr;
      ExpectFailedCall(tree.data, refill, "Ephemeris has no points.");
    }
  }
}

TEST(AssembleGenericParameters, MissingRecordsFailTheCall) {
  struct Case {
    const char* message;
    void (*remove)(SceneTree&);
  };
  const Case cases[] = {
      {"Footprint is missing.", [](SceneTree& t) { t.footprintCell = nullptr; }},
      {"Raster dimensions are missing.", [](SceneTree& t) { t.data.rasterDimensions = nullptr; }},
      {"Scene source is missing.", [](SceneTree& t) { t.source.sceneSource = nullptr; }},
      {"Scene source is missing.", [](SceneTree& t) { t.sources.count = 0; }},
      {"Geometry is missing.", [](SceneTree& t) { t.data.geometry = nullptr; }},
      {"Time stamp is missing.", [](SceneTree& t) { t.sensorModel.timeStamp = nullptr; }},
      {"Time stamp is missing.", [](SceneTree& t) { t.geometry.sensorModel = nullptr; }},
      {"Instrument configuration is missing.", [](SceneTree& t) { t.sensorModel.instrument = nullptr; }},
      {"Look angles are missing.", [](SceneTree& t) { t.lookAngles.count = 0; }},
      {"Ephemeris is missing.", [](SceneTree& t) { t.ephemeris.points = nullptr; }},
      {"Ephemeris is missing.", [](SceneTree& t) { t.ephemerisList.points = nullptr; }},
      {"Attitudes are missing.", [](SceneTree& t) { t.attitudesCell = nullptr; }},
      {"Attitudes are missing.", [](SceneTree& t) { t.attitudes.list = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SceneTree tree;
    c.remove(tree);
    ExpectFailedCall(tree.data, true, c.message);
  }
}

// A value is refused only where the branch of the rule taken reads it: a focal length below 100 is
// scaled with the detector size, which must be there; the constant camera reads no detector size.
// A Pleiades Neo document must give its focal length, since without one the rule would give it the
// constant camera, which is the Pleiades one.
TEST(AssembleGenericParameters, CameraValuesAreRefusedOnlyWhereTheRuleReadsThem) {
  struct Case {
    const char16_t* profile;
    double focalLength;
    bool detectorSize;    // the tree holds the detector size 1.2e-05, else NaN
    const char* failure;  // "" when the call goes through
    double recordFocalLength, recordPixelSize;
  };
  const Case cases[] = {
      {u"PNEO_SENSOR", kNaN, true, "Instrument focal length is missing.", 0, 0},
      {u"PNEO_SENSOR", kNaN, false, "Instrument focal length is missing.", 0, 0},
      {u"PNEO_SENSOR", 25.2, false, "Instrument detector size is missing.", 0, 0},
      {u"PNEO_SENSOR", 99.9, false, "Instrument detector size is missing.", 0, 0},
      {u"PNEO_SENSOR", 25.2, true, "", 25200.0, 0.012},
      {u"PNEO_SENSOR", 100.0, false, "", 12900.0, 0.013},
      {u"PNEO_SENSOR", 1300.0, false, "", 12900.0, 0.013},
      {u"PNEO_SENSOR", 1300.0, true, "", 12900.0, 0.013},
      {u"PHR_SENSOR", 12.9, false, "Instrument detector size is missing.", 0, 0},
      {u"PHR_SENSOR", 12.9, true, "", 12900.0, 0.012},
      {u"PHR_SENSOR", kNaN, false, "", 12900.0, 0.013},
      {u"PHR_SENSOR", 100.0, false, "", 12900.0, 0.013},
      {u"PHR_SENSOR", 1300.0, false, "", 12900.0, 0.013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zktxt::ToUtf8(c.profile) + ", focal length " + std::to_string(c.focalLength) +
                 (c.detectorSize ? ", detector size" : ", no detector size"));
    SceneTree tree;
    tree.SetProfile(c.profile);
    tree.instrument.focalLength = c.focalLength;
    tree.instrument.detectorSizeX = c.detectorSize ? 1.2e-05 : kNaN;
    if (*c.failure != 0) {
      ExpectFailedCall(tree.data, true, c.failure);
      continue;
    }
    Call call(tree.data, nullptr);
    ASSERT_NE(call.result, nullptr);
    EXPECT_NEAR(call.result->focalLength, c.recordFocalLength, 1e-9);
    EXPECT_NEAR(call.result->pixelSize, c.recordPixelSize, 1e-15);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(std::isnan(call.result->lookAngleCoeffs[i])) << i;
    ReleaseGenericParameters(call.result);
  }
}

// Makes the n-th heap block of a call fail, for every n until a call goes through untouched by the
// injection: each refused block must fail the call cleanly, whichever block it was.
TEST(AssembleGenericParameters, EveryRefusedHeapBlockFailsTheCallCleanly) {
  for (bool refill : {false, true}) {
    SCOPED_TRACE(refill ? "refill" : "new record");
    SceneTree tree;
    bool succeeded = false;
    for (int64_t n = 1; n < 1000 && !succeeded; ++n) {
      SCOPED_TRACE(n);
      const ZkHeapStats before = zkmsc_test_HeapStats();
      GenericParameters* record = refill ? CallersRecord() : nullptr;
      GenericParameters copy{};
      if (record != nullptr) std::memcpy(&copy, record, sizeof copy);
      const int64_t failedBefore = zkmsc_test_HeapStats().failedAllocations;
      zkmsc_test_FailAllocation(n);
      {
        Call call(tree.data, record);
        zkmsc_test_FailAllocation(0);
        if (zkmsc_test_HeapStats().failedAllocations == failedBefore) {
          succeeded = true;
          ASSERT_NE(call.result, nullptr);
          EXPECT_EQ(call.failure, "");
          ReleaseGenericParameters(call.result);
          continue;
        }
        EXPECT_EQ(call.result, nullptr);
        EXPECT_NE(call.failure, "");
        if (record != nullptr) {
          EXPECT_EQ(std::memcmp(&copy, record, sizeof copy), 0);
        }
      }
      ReleaseGenericParameters(record);
      EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks, before.liveBlocks);
    }
    EXPECT_TRUE(succeeded);
  }
}

TEST(AssembleGenericParameters, RecordTheLibraryCannotCreateFailsTheCall) {
  // The record is the last block a new call takes: its date, coefficients, sample table and the
  // interpolation windows come first. Count them on a good call, then refuse the one after.
  SceneTree tree;
  ZkHeapStats before = zkmsc_test_HeapStats();
  Call good(tree.data, nullptr);
  const int64_t blocks = zkmsc_test_HeapStats().allocations - before.allocations;
  ReleaseGenericParameters(good.result);

  before = zkmsc_test_HeapStats();
  zkmsc_test_FailAllocation(blocks);
  Call failed(tree.data, nullptr);
  zkmsc_test_FailAllocation(0);
  EXPECT_EQ(failed.result, nullptr);
  EXPECT_EQ(failed.failure, "Cannot create the generic parameters record.");
  // The library's own report is left in the slot, for the boundary to keep as the cause.
  ASSERT_NE(failed.toolkitReports, nullptr);
  EXPECT_EQ(Function(failed.toolkitReports), "GenericParametersCreate");
  EXPECT_EQ(zkmsc_test_HeapStats().liveBlocks - before.liveBlocks, 0);
}

TEST(AssembleGenericParameters, DateTheHostCannotFormatFailsTheCall) {
  SceneTree tree;
  zkmsc_test_FailAllocation(1);  // the date text is the first block of a call on a loaded handle
  Call call(tree.data, nullptr);
  zkmsc_test_FailAllocation(0);
  EXPECT_EQ(call.result, nullptr);
  EXPECT_EQ(call.failure, "Cannot format the acquisition date.");
}

}  // namespace
