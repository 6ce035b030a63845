// The generic parameters of a small document of our own whose attitude is a quaternion list, with
// three look angles, loaded through the plug-in's loader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"
#include "model/attitude.h"
#include "model/generic_parameters.h"
#include "model/interpolation.h"
#include "tests/model/host_records.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/record_checks.h"

using namespace pleiades;  // the plug-in's routines under test

namespace {

// The fixture's document: reference 2012-01-21T10:47:57.25Z; 640 × 480; focal length 12.905 m,
// detectors 13e-06 m, mode "P"; look angle i with XLOS_0 −0.01(i + 1), XLOS_1 7e-07,
// YLOS_0 8e-05(i + 1), YLOS_1 1e-08; ephemeris points i = 0, 1, 2 at −30.25, −0.25, 29.75 s holding
// (7e6 + 1000i, 100.5i, −250.25i) and (10.5i, 7500.5, −1.25i); quaternion i at i − 7.25 s holding
// (0.5 + 0.001i, −0.5 + 0.001i, 0.25, −0.25 − 0.001i). Everything is linear in time, so the
// interpolation must give the linear values at any sample time.
class ListedAttitudeDocument : public testing::Test {
 protected:
  static DimapFixture ListedAttitudes() {
    DimapFixture fixture;
    fixture.polynomialOrder = 0;
    fixture.quaternionTimes = QuaternionTimes(12);
    fixture.lookAngles = 3;
    return fixture;
  }

  GenericParameters* Extract() {
    int32_t intOut = 1;
    double doubleOut = 1.0;
    ErrorReport* report = nullptr;
    GenericParameters* p = pleiadesExtractGenericParams(handle_, nullptr, 0, &intOut, &doubleOut, &report);
    EXPECT_THAT(ReportMessages(report), testing::IsEmpty());
    zkerr_DeleteErrorReportEx(&report);
    return p;
  }

  TempFolder folder_;
  UnloadedHandle scene_{WriteScene(folder_, ListedAttitudes()), folder_.Path() / "scene.xml"};
  SensorMetaData* handle_ = scene_.Get();
};

TEST_F(ListedAttitudeDocument, RecordFields) {
  GenericParameters* p = Extract();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(handle_->dimData, nullptr);
  EXPECT_EQ((*handle_->dimData->geometry->attitudes)->polynomials, nullptr);
  EXPECT_EQ(zktxt::ToUtf8(p->date), "2012:1:21");
  EXPECT_EQ(p->dateLength, 10);
  EXPECT_EQ(p->referenceSecondsOfDay, 38877.25);
  EXPECT_DOUBLE_EQ(p->linePeriod, 7.35e-05);
  EXPECT_EQ(p->columns, 640);
  EXPECT_EQ(p->rows, 480);
  EXPECT_NEAR(p->focalLength, 12905.0, 1e-9);
  EXPECT_NEAR(p->pixelSize, 0.013, 1e-15);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(p->corners[i].lon, 84.25 + 0.01 * i);
    EXPECT_DOUBLE_EQ(p->corners[i].lat, 28.25 + 0.01 * i);
  }
  const double transform[6] = {0.013, 0.0, -4.1535, 0.0, -0.013, 0.013 * 479.0 / 2.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p->pixelToFocalPlane[i], transform[i], 1e-12) << i;
  // From the first look angle only (T2 / T0 = −319.5): c1 = 12905 × 0.00977635,
  // c2 = 1 − 12905 × 7e-07 / 0.013, c4 = 12905 × 8.3195e-05, c5 = 12905 × 1e-08 / 0.013.
  const double coefficients[7] = {1.0, 126.16379675, 1.0 - 0.0090335 / 0.013, 0.0, 1.073631475, 1.2905e-04 / 0.013,
                                  0.0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(p->lookAngleCoeffs[i], coefficients[i], 1e-9) << i;
  ReleaseGenericParameters(p);
}

TEST_F(ListedAttitudeDocument, SamplesFollowTheListAndTheEphemeris) {
  GenericParameters* p = Extract();
  ASSERT_NE(p, nullptr);
  ASSERT_THAT(RecordDefects(*p), testing::IsEmpty());
  for (int k = 0; k < 201; k += 10) {
    SCOPED_TRACE(k);
    const GenericSample& s = p->samples[k];
    const double point = (s.relTime + 30.25) / 30.0;  // ephemeris index at the sample time
    EXPECT_NEAR(s.posX, 7e6 + 1000.0 * point, 1e-6);
    EXPECT_NEAR(s.posY, 100.5 * point, 1e-9);
    EXPECT_NEAR(s.posZ, -250.25 * point, 1e-9);
    EXPECT_NEAR(s.velX, 10.5 * point, 1e-9);
    EXPECT_NEAR(s.velY, 7500.5, 1e-9);
    EXPECT_NEAR(s.velZ, -1.25 * point, 1e-9);
    const double item = s.relTime + 7.25;  // quaternion index at the sample time
    double angle1 = 0, angle2 = 0, angle3 = 0;
    QuaternionToAngles(0.5 + 0.001 * item, -0.5 + 0.001 * item, 0.25, -0.25 - 0.001 * item, &angle1, &angle2, &angle3);
    EXPECT_NEAR(s.angle1, angle1, 1e-12);
    EXPECT_NEAR(s.angle2, angle2, 1e-12);
    EXPECT_NEAR(s.angle3, angle3, 1e-12);
  }
  ReleaseGenericParameters(p);
}

}  // namespace
