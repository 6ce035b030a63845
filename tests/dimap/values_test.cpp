// What the getters give for small hand-written documents: defaults, profile rules, units, CRS codes,
// and numbers under a non-C global locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <stdexcept>

#include "tests/dimap/library_calls.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/global_locale.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each has its own folder. Phr and Pneo
// write the text to a file and open it under the matching profile, which takes the tests through
// the library's real file reading.
class DimapValues : public ::testing::Test {
 protected:
  std::unique_ptr<PleiadesDimapDocument> Phr(const std::string& text) {
    return Check(OpenAs(folder_.Write("phr.xml", text), L"PHR_SENSOR"));
  }
  std::unique_ptr<PleiadesDimapDocument> Pneo(const std::string& text) {
    return Check(OpenAs(folder_.Write("pneo.xml", text), L"PNEO_SENSOR"));
  }
  TempFolder folder_;

 private:
  // Turns a null document into an exception, which GoogleTest reports as a failure. Tests can
  // therefore use the returned pointer without checking it.
  static std::unique_ptr<PleiadesDimapDocument> Check(std::unique_ptr<PleiadesDimapDocument> document) {
    if (!document) throw std::runtime_error("the fixture did not open");
    return document;
  }
};

TEST_F(DimapValues, PhrDocumentGivesEachSectionWithItsDefaults) {
  const auto document = Phr(PhrFixture());
  const std::vector<DimapFrameVertex> vertices = document->FrameVerticesGet();
  // ASSERT, because the lines below index the vector; a shorter one must stop the test here.
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_EQ(vertices[1].FrameLonGet(), 10.75);
  EXPECT_EQ(vertices[1].FrameLatGet(), 45.125);
  EXPECT_EQ(vertices[1].FrameRowGet(), 480);
  EXPECT_EQ(vertices[1].FrameColGet(), 640);

  const DimapRasterDimensions dimensions = document->RasterDimensionsGet();
  EXPECT_EQ(dimensions.NColsGet(), 640);
  EXPECT_EQ(dimensions.NRowsGet(), 480);
  EXPECT_EQ(dimensions.NBandsGet(), 4);
  const DimapRasterEncoding encoding = document->RasterEncodingGet();
  EXPECT_EQ(encoding.NBitsGet(), 12);
  EXPECT_EQ(encoding.SkipBytesGet(), 0);
  EXPECT_EQ(encoding.ByteOrderGet(), L"");

  const DimapSceneSource source = document->SceneSourceGet();  // the "Center" values, not the first
  EXPECT_EQ(source.IncidenceAngleGet(), 23.25);
  EXPECT_EQ(source.AcrossTrackViewingAngleGet(), -18.5);

  const DimapTimeStamp stamp = document->TimeStampGet();
  // The fixture writes 0.0735 without a unit, which counts as milliseconds. The comparison allows
  // a few units in the last place, as the conversion to seconds may round.
  EXPECT_DOUBLE_EQ(stamp.LinePeriodGet(), 0.0735e-3);
  EXPECT_EQ(stamp.ReferenceTimeGet(), L"2020-02-03T04:05:06.5Z");
  EXPECT_EQ(stamp.ReferenceLineGet(), 1);
  EXPECT_EQ(stamp.ReferenceColumnGet(), 1);

  const DimapPolynomialQuaternions polynomials = document->QuaternionPolynomialsGet();
  EXPECT_EQ(polynomials.OrderGet(), 2);  // the largest DEGREE
  EXPECT_EQ(polynomials.OffsetGet(), 14706.5);
  EXPECT_EQ(polynomials.Q1Get(2), 1e-06);
  EXPECT_EQ(polynomials.Q2Get(0), 0.25);
  EXPECT_EQ(polynomials.Q2Get(1), 0.0);
  EXPECT_EQ(polynomials.Q3Get(1), -0.0625);

  const std::vector<DimapPolynomialLookAngle> lookAngles = document->PolynomialLookAnglesGet();
  ASSERT_EQ(lookAngles.size(), 1u);
  EXPECT_EQ(lookAngles[0].XPolyGet().Coeff0Get(), -0.014);  // FIRST_COL 1: nothing to shift
  EXPECT_EQ(lookAngles[0].YPolyGet().Coeff1Get(), 1e-08);

  const std::vector<DimapEphemerisPoint> points = document->EphemerisPointsGet();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].PositionGet().YValueGet(), -2000.25);
  EXPECT_EQ(points[0].VelocityGet().ZValueGet(), 3.5);
  // This fixture gives its attitude as polynomials, so the list of quaternions is empty. The PNEO
  // test below expects the reverse: two quaternions and polynomials of order 0.
  EXPECT_TRUE(document->QuaternionListGet().empty());
}

// Column 1 of the product is column 1001 of the swath, so the constant term absorbs 1000 columns
// of slope: for X, -0.014 + 7e-07 * 1000 = -0.0133; for Y, 8e-05 + 1e-08 * 1000 = 9e-05. The
// slopes stay as written.
TEST_F(DimapValues, PhrLookAnglesOfACroppedSwathMoveToProductColumns) {
  const auto document = Phr(Replaced(PhrFixture(), "<FIRST_COL>1</FIRST_COL>", "<FIRST_COL>1001</FIRST_COL>"));
  // at(0) throws when the list is empty, where an index would be undefined behaviour.
  const DimapPolynomialLookAngle lookAngle = document->PolynomialLookAnglesGet().at(0);
  EXPECT_DOUBLE_EQ(lookAngle.XPolyGet().Coeff0Get(), -0.014 + 7e-07 * 1000);
  EXPECT_DOUBLE_EQ(lookAngle.XPolyGet().Coeff1Get(), 7e-07);
  EXPECT_DOUBLE_EQ(lookAngle.YPolyGet().Coeff0Get(), 8e-05 + 1e-08 * 1000);
  EXPECT_DOUBLE_EQ(lookAngle.YPolyGet().Coeff1Get(), 1e-08);
}

TEST_F(DimapValues, PneoDocumentGivesBandLookAnglesAsWrittenAndItsOwnReferences) {
  const auto document = Pneo(PneoFixture());
  const std::vector<DimapPolynomialLookAngle> lookAngles = document->PolynomialLookAnglesGet();
  ASSERT_EQ(lookAngles.size(), 2u);  // one per band, in document order; FIRST_COL plays no part
  EXPECT_EQ(lookAngles[0].XPolyGet().Coeff0Get(), -0.02);
  EXPECT_EQ(lookAngles[0].XPolyGet().Coeff1Get(), 1e-06);
  EXPECT_EQ(lookAngles[0].YPolyGet().Coeff0Get(), 0.001);
  EXPECT_EQ(lookAngles[0].YPolyGet().Coeff1Get(), 2e-08);
  EXPECT_EQ(lookAngles[1].XPolyGet().Coeff0Get(), -0.03);
  EXPECT_EQ(lookAngles[1].XPolyGet().Coeff1Get(), 0.0);  // absent coefficient

  const DimapTimeStamp stamp = document->TimeStampGet();
  EXPECT_DOUBLE_EQ(stamp.LinePeriodGet(), 43.5e-6);
  EXPECT_EQ(stamp.ReferenceTimeGet(), L"2021-11-07T10:29:12.5Z");
  EXPECT_EQ(stamp.ReferenceLineGet(), 50);
  EXPECT_EQ(stamp.ReferenceColumnGet(), 100);

  const DimapRasterEncoding encoding = document->RasterEncodingGet();
  EXPECT_EQ(encoding.ByteOrderGet(), L"M");
  EXPECT_EQ(encoding.BandsLayoutGet(), L"BIL");
  EXPECT_EQ(encoding.SkipBytesGet(), 128);

  const DimapCoordRefSys crs = document->CoordRefSysGet();
  EXPECT_EQ(crs.ProjTypeGet(), L"PROJECTED");
  EXPECT_EQ(crs.ProjCodeGet(), L"epsg:32631");

  const DimapInstrumentConfiguration instrument = document->InstrumentConfigurationGet();
  EXPECT_DOUBLE_EQ(instrument.DetectorSizeX(), 12e-6);
  EXPECT_DOUBLE_EQ(instrument.DetectorSizeY(), 13e-6);

  const std::vector<DimapQuaternion> quaternions = document->QuaternionListGet();
  ASSERT_EQ(quaternions.size(), 2u);
  EXPECT_EQ(quaternions[1].Q0Get(), 0.25);
  EXPECT_EQ(quaternions[1].Q1Get(), 0.75);
  EXPECT_EQ(quaternions[1].Q2Get(), 0.5);
  EXPECT_EQ(quaternions[1].Q3Get(), -0.25);
  EXPECT_EQ(quaternions[1].TimeGet(), L"2021-11-07T10:29:12.0Z");

  // Sections that this document does not fill give order 0 or an empty vector, not an error.
  EXPECT_EQ(document->QuaternionPolynomialsGet().OrderGet(), 0);
  EXPECT_TRUE(document->FrameVerticesGet().empty());
  EXPECT_TRUE(document->EphemerisPointsGet().empty());
  const DimapSceneSource source = document->SceneSourceGet();
  // Absent text reads as an empty string, while absent numbers read as NaN. NaN differs from every
  // value, itself included, so the angles need isnan and not EXPECT_EQ.
  EXPECT_EQ(source.ImagingModeGet(), L"");
  EXPECT_TRUE(std::isnan(source.IncidenceAngleGet()));
  EXPECT_TRUE(std::isnan(source.AcrossTrackViewingAngleGet()));
}

// Removes one element only: the focal length turns into NaN while its neighbour, the detector
// size, must still be read.
TEST_F(DimapValues, AbsentInstrumentValuesAreNaN) {
  const auto document = Phr(Replaced(PhrFixture(), "<FOCAL_LENGTH>12.9</FOCAL_LENGTH>", ""));
  const DimapInstrumentConfiguration instrument = document->InstrumentConfigurationGet();
  EXPECT_TRUE(std::isnan(instrument.FocalLength()));
  EXPECT_DOUBLE_EQ(instrument.DetectorSizeX(), 13e-06);
}

TEST_F(DimapValues, TimeUnitsOfTheLinePeriodGiveSeconds) {
  // Every case writes the value 2, so the expected result shows the factor directly: 2 with "ms"
  // gives 0.002 s. The micro sign and the Greek mu look alike but are different code points, so
  // each needs its own case.
  const std::pair<std::string, double> cases[] = {
      {R"(unit="s")", 2.0},
      {R"(unit="second")", 2.0},
      {R"(unit="seconds")", 2.0},
      {R"(unit="ms")", 2e-3},
      {R"(unit="millisecond")", 2e-3},
      {R"(unit="milliseconds")", 2e-3},
      {R"(unit="microsecond")", 2e-6},
      {R"(unit="microseconds")", 2e-6},
      {R"(unit="us")", 2e-6},
      {"unit=\"\u00B5s\"", 2e-6},  // micro sign
      {"unit=\"\u03BCs\"", 2e-6},  // Greek small mu
      {"", 2e-3},                  // PHR writes bare milliseconds
  };
  for (const auto& [unit, seconds] : cases) {
    SCOPED_TRACE(unit);
    // With an empty unit the tag becomes "<LINE_PERIOD >", which is still well-formed, so the case
    // without an attribute can share this code.
    const auto document =
        Phr(Replaced(PhrFixture(), "<LINE_PERIOD>0.0735</LINE_PERIOD>", "<LINE_PERIOD " + unit + ">2</LINE_PERIOD>"));
    EXPECT_DOUBLE_EQ(document->TimeStampGet().LinePeriodGet(), seconds);
  }
}

TEST_F(DimapValues, LengthUnitsOfTheInstrumentGiveMetres) {
  // The rule for a missing unit depends on the quantity: a bare 12 is 12 metres here, whereas a
  // bare line period is in milliseconds.
  const std::pair<std::string, double> cases[] = {
      {R"(unit="m")", 12.0},           {R"(unit="mm")", 12e-3},
      {R"(unit="micrometer")", 12e-6}, {R"(unit="micrometre")", 12e-6},
      {R"(unit="um")", 12e-6},         {"unit=\"\u00B5m\"", 12e-6},
      {"unit=\"\u03BCm\"", 12e-6},     {"", 12.0},  // PHR writes bare metres
  };
  for (const auto& [unit, metres] : cases) {
    SCOPED_TRACE(unit);
    // DETECTOR_SIZE_ROW is the element behind DetectorSizeY, so that is the getter checked below.
    const std::string text = Replaced(PhrFixture(), "<DETECTOR_SIZE_ROW>13e-06</DETECTOR_SIZE_ROW>",
                                      "<DETECTOR_SIZE_ROW " + unit + ">12</DETECTOR_SIZE_ROW>");
    EXPECT_DOUBLE_EQ(Phr(text)->InstrumentConfigurationGet().DetectorSizeY(), metres);
  }
}

TEST_F(DimapValues, EphemerisUnitsGiveMetresAndMetresPerSecond) {
  // Only the unit attributes change, not the numbers: the position 1000.5 now means millimetres
  // and must come back as 1.0005 m.
  std::string text = Replaced(PhrFixture(), R"(<LOCATION_XYZ unit="m">)", R"(<LOCATION_XYZ unit="mm">)");
  text = Replaced(text, R"(<VELOCITY_XYZ unit="m/s">)", R"(<VELOCITY_XYZ unit="mm/s">)");
  // The document is a temporary that is gone after this statement, so the point must remain usable
  // without it.
  const DimapEphemerisPoint point = Phr(text)->EphemerisPointsGet().at(0);
  EXPECT_DOUBLE_EQ(point.PositionGet().XValueGet(), 1.0005);
  EXPECT_DOUBLE_EQ(point.VelocityGet().YValueGet(), -2.5e-3);
}

// A code is rewritten only if it names EPSG, in either case, and ends in digits; a version between
// them is dropped, so "EPSG:6.3:4326" at the end of a URN gives "epsg:4326". A bare number,
// another authority, a code like 43x6, a version like v1 or a missing code leaves the text
// untouched.
TEST_F(DimapValues, EpsgCodesBecomeLowerCaseEpsgAndOtherCodesStayAsWritten) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"urn:ogc:def:crs:EPSG::4326", L"epsg:4326"},
      {"urn:ogc:def:crs:EPSG:6.3:4326", L"epsg:4326"},
      {"URN:OGC:DEF:CRS:EPSG::2154", L"epsg:2154"},
      {"EPSG:4326", L"epsg:4326"},
      {"epsg:32631", L"epsg:32631"},
      {"4326", L"4326"},
      {"IGNF:LAMB93", L"IGNF:LAMB93"},
      {"urn:ogc:def:crs:EPSG::43x6", L"urn:ogc:def:crs:EPSG::43x6"},
      {"urn:ogc:def:crs:EPSG:v1:4326", L"urn:ogc:def:crs:EPSG:v1:4326"},
      {"EPSG:", L"EPSG:"},
  };
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    const auto document = Phr(Replaced(PhrFixture(), "urn:ogc:def:crs:EPSG::4326", code));
    EXPECT_EQ(document->CoordRefSysGet().ProjCodeGet(), expected);
    // The type is checked in each case too, since rewriting the code must not affect it.
    EXPECT_EQ(document->CoordRefSysGet().ProjTypeGet(), L"GEOGRAPHIC2D");
  }
}

TEST_F(DimapValues, OptionalSectionsThatAreAbsentGiveEmptyResults) {
  // Opening and closing tags are renamed in pairs, so the XML stays well-formed and the sections
  // are merely unknown to the reader. Geometric_Calibration feeds the look angles, Attitudes both
  // the polynomials and the quaternions, and Dataset_Extent the frame vertices.
  std::string text = Replaced(PhrFixture(), "<Geometric_Calibration>", "<Unused>");
  text = Replaced(text, "</Geometric_Calibration>", "</Unused>");
  text = Replaced(text, "<Attitudes>", "<Unused>");
  text = Replaced(text, "</Attitudes>", "</Unused>");
  text = Replaced(text, "<Dataset_Extent>", "<Unused>");
  text = Replaced(text, "</Dataset_Extent>", "</Unused>");
  const auto document = Phr(text);
  EXPECT_TRUE(document->PolynomialLookAnglesGet().empty());
  EXPECT_EQ(document->QuaternionPolynomialsGet().OrderGet(), 0);
  EXPECT_TRUE(document->QuaternionListGet().empty());
  EXPECT_TRUE(document->FrameVerticesGet().empty());
}

// A German locale writes 0,0735 for 0.0735; the library reads the document's dots all the same.
TEST_F(DimapValues, NumbersAreReadTheSameUnderAGermanGlobalLocale) {
  const CommaDecimalLocale scoped;  // the C++ and the C global locale, put back however the test ends
  if (!scoped.Active()) GTEST_SKIP() << "no German or French locale on this machine";
  // Confirms that the C locale really uses a comma; otherwise the checks below would pass without
  // proving anything.
  ASSERT_EQ(std::localeconv()->decimal_point[0], ',');

  // Opened after the switch, so both the opening and the getters run under the comma locale.
  const auto document = Phr(PhrFixture());
  EXPECT_DOUBLE_EQ(document->TimeStampGet().LinePeriodGet(), 0.0735e-3);
  EXPECT_DOUBLE_EQ(document->InstrumentConfigurationGet().FocalLength(), 12.9);
  EXPECT_DOUBLE_EQ(document->EphemerisPointsGet().at(0).PositionGet().XValueGet(), 1000.5);
  // The opposite direction: a comma in the document is refused even where the locale would accept
  // it. The message must quote the whole text, which shows that it was not cut to 12 at the comma.
  const std::string comma = RuntimeErrorOf(
      [&] { Phr(Replaced(PhrFixture(), "<FOCAL_LENGTH>12.9<", "<FOCAL_LENGTH>12,9<"))->InstrumentConfigurationGet(); });
  EXPECT_NE(comma.find("'12,9'"), std::string::npos) << comma;
}

}  // namespace
