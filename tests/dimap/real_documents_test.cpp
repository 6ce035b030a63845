// The library on the documents the ground segment delivers: every getter of one cropped PHR document
// against the values in its file, the column re-basing of both cropped PHR documents, and the PNEO
// documents' units, quaternion lists and profile.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dimap_library.h"
#include "tests/support/document_folders.h"

namespace {

// These paths are built during static initialisation, before a test has checked that the documents
// are present, so RealDocument runs whether or not they are there. The tests below expect
// FIRST_COL 15460 and 15729 in the first two documents and 1 in the two full ones.
const std::string kPhrCropped69 = RealDocument("phr", "DIM_PHR1B_P_202501190507246_SEN_7249969101-1.XML");
const std::string kPhrCropped70 = RealDocument("phr", "DIM_PHR1B_P_202501190507591_SEN_7249970101-1.XML");
const std::string kPhrFull285 = RealDocument("phr", "285_DIM_PHR1A_P_201303310839568_SEN_620285101-001.XML");
const std::string kPhrFull287 = RealDocument("phr", "287_DIM_PHR1A_P_201303310840156_SEN_620287101-001.XML");
const std::string kPneo126 = RealDocument("pneo", "DIM_PNEO3_202111071029126_PAN_trimmed.XML");
const std::string kPneo456 = RealDocument("pneo", "DIM_PNEO3_202111071029456_PAN_trimmed.XML");
const std::string kPneoRpc126 = RealDocument("pneo", "RPC_PNEO3_202111071029126_PAN_trimmed.XML");

// Widens char by char, which is right for ASCII only; a byte above 0x7F would not become the
// character it stands for.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::unique_ptr<PleiadesDimapDocument> Open(const std::string& path, const wchar_t* type) {
  DimapDocumentFactory factory;
  DimapDocument* document = factory.DocumentOpenWithType(Wide(path), type);
  // The caller owns the document. The cast keeps null as null, which is how a refused document
  // arrives, so tests check for null before they use the result; the cast does not check the type.
  return std::unique_ptr<PleiadesDimapDocument>(static_cast<PleiadesDimapDocument*>(document));
}

// The blank-separated numbers of an element's text, read independently of the library.
std::vector<double> Numbers(const pugi::xml_node& element) {
  std::istringstream in(element.text().get());
  // The classic locale fixes the point as decimal separator, whatever the global locale is.
  in.imbue(std::locale::classic());
  std::vector<double> values;
  // Stops at the end or at the first word that is no number: "1.5 x 3" gives one value, and a
  // missing element, whose text is empty, gives none. Callers therefore check the size before they
  // index.
  for (double value; in >> value;) values.push_back(value);
  return values;
}

TEST(PhrCroppedDocument, EveryGetterGivesTheFileValuesInSystemUnits) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const auto document = Open(kPhrCropped69, L"PHR_SENSOR");
  ASSERT_NE(document, nullptr);

  EXPECT_EQ(document->MetadataIdGet().ProfileGet(), L"PHR_SENSOR");

  const std::vector<DimapFrameVertex> vertices = document->FrameVerticesGet();
  ASSERT_EQ(vertices.size(), 4u);  // the Center of Dataset_Extent is not a vertex
  // The corners come in file order, round the frame: row 1 column 1, row 1 column 9299, then row
  // 23658 and back to column 1. They count from 1, so the last ones equal NRowsGet and NColsGet
  // below.
  EXPECT_DOUBLE_EQ(vertices[0].FrameLonGet(), 84.23024400276266);
  EXPECT_DOUBLE_EQ(vertices[0].FrameLatGet(), 28.41530159909245);
  EXPECT_DOUBLE_EQ(vertices[0].FrameRowGet(), 1);
  EXPECT_DOUBLE_EQ(vertices[0].FrameColGet(), 1);
  EXPECT_DOUBLE_EQ(vertices[1].FrameLonGet(), 84.27792111605216);
  EXPECT_DOUBLE_EQ(vertices[1].FrameColGet(), 9299);
  EXPECT_DOUBLE_EQ(vertices[1].FrameRowGet(), 1);
  EXPECT_DOUBLE_EQ(vertices[2].FrameLatGet(), 28.30538043149414);
  EXPECT_DOUBLE_EQ(vertices[2].FrameRowGet(), 23658);
  EXPECT_DOUBLE_EQ(vertices[3].FrameLonGet(), 84.22623801609041);
  EXPECT_DOUBLE_EQ(vertices[3].FrameLatGet(), 28.30479783424499);
  EXPECT_DOUBLE_EQ(vertices[3].FrameColGet(), 1);
  EXPECT_DOUBLE_EQ(vertices[3].FrameRowGet(), 23658);

  const DimapCoordRefSys crs = document->CoordRefSysGet();
  EXPECT_EQ(crs.ProjTypeGet(), L"GEOGRAPHIC2D");
  EXPECT_EQ(crs.ProjCodeGet(), L"epsg:4326");  // written urn:ogc:def:crs:EPSG::4326

  EXPECT_EQ(document->RasterCSGet().PixelOriginGet(), 1);

  const DimapRasterDimensions dimensions = document->RasterDimensionsGet();
  EXPECT_EQ(dimensions.NColsGet(), 9299);
  EXPECT_EQ(dimensions.NRowsGet(), 23658);
  EXPECT_EQ(dimensions.NBandsGet(), 1);

  const DimapRasterEncoding encoding = document->RasterEncodingGet();
  EXPECT_EQ(encoding.DataTypeGet(), L"INTEGER");
  EXPECT_EQ(encoding.NBitsGet(), 16);
  EXPECT_EQ(encoding.ByteOrderGet(), L"");
  EXPECT_EQ(encoding.BandsLayoutGet(), L"");
  EXPECT_EQ(encoding.SkipBytesGet(), 0);

  const DimapSceneSource source = document->SceneSourceGet();
  EXPECT_EQ(source.ImagingModeGet(), L"P");
  EXPECT_DOUBLE_EQ(source.IncidenceAngleGet(), 11.9936558052851);  // of the "Center" values, not "Top Center"
  EXPECT_DOUBLE_EQ(source.AcrossTrackViewingAngleGet(), -7.680012514988165);

  const DimapTimeStamp stamp = document->TimeStampGet();
  EXPECT_DOUBLE_EQ(stamp.LinePeriodGet(), 0.0735e-3);                    // written 0.0735 without a unit: milliseconds
  EXPECT_EQ(stamp.ReferenceTimeGet(), L"2025-01-19T05:07:24.7242105Z");  // Time_Range/START
  EXPECT_EQ(stamp.ReferenceLineGet(), 1);                                // the pixel origin
  EXPECT_EQ(stamp.ReferenceColumnGet(), 1);

  const DimapInstrumentConfiguration instrument = document->InstrumentConfigurationGet();
  EXPECT_DOUBLE_EQ(instrument.FocalLength(), 12.905);
  EXPECT_DOUBLE_EQ(instrument.DetectorSizeX(), 13e-06);
  EXPECT_DOUBLE_EQ(instrument.DetectorSizeY(), 13e-06);

  const DimapPolynomialQuaternions polynomials = document->QuaternionPolynomialsGet();
  EXPECT_DOUBLE_EQ(polynomials.OffsetGet(), 18445.65625);
  EXPECT_DOUBLE_EQ(polynomials.ScaleGet(), 1.125);
  EXPECT_EQ(polynomials.OrderGet(), 3);
  // Order 3 means four coefficients; the two zeros fill up to kCoefficients, and the loop covers
  // them as well, so it also checks that the getters give 0 beyond the order. Each array needs
  // kCoefficients entries, or the loop reads past its end.
  const double q0[] = {-0.358622038887537, 0.000821427816014061, 1.8416892734609e-06, 2.79238736752591e-06, 0, 0};
  const double q1[] = {-0.624333504655248, 0.000302429836359024, -4.5386726582802e-06, -3.2683774839442e-06, 0, 0};
  const double q2[] = {-0.62950960569303, -0.000113878205181154, 7.19110345743986e-06, 1.32030198505194e-06, 0, 0};
  const double q3[] = {0.29208828214687, 0.00140954190761766, 3.32270258837924e-06, -7.20240382685061e-07, 0, 0};
  for (int k = 0; k < DimapPolynomialQuaternions::kCoefficients; ++k) {
    EXPECT_DOUBLE_EQ(polynomials.Q0Get(k), q0[k]) << k;
    EXPECT_DOUBLE_EQ(polynomials.Q1Get(k), q1[k]) << k;
    EXPECT_DOUBLE_EQ(polynomials.Q2Get(k), q2[k]) << k;
    EXPECT_DOUBLE_EQ(polynomials.Q3Get(k), q3[k]) << k;
  }

  // Written over detector columns from FIRST_COL 15460; given over product columns from 0.
  const std::vector<DimapPolynomialLookAngle> lookAngles = document->PolynomialLookAnglesGet();
  ASSERT_EQ(lookAngles.size(), 1u);
  // Product column 0 lies 15459 steps of the slope into the detector polynomial, so the constant
  // becomes -0.01422 + 0.010991349 = -0.003228651. Moving the origin leaves the slope itself as it
  // was.
  EXPECT_DOUBLE_EQ(lookAngles[0].XPolyGet().Coeff0Get(), -0.01422 + 7.11e-07 * 15459);
  EXPECT_DOUBLE_EQ(lookAngles[0].XPolyGet().Coeff1Get(), 7.11e-07);
  EXPECT_DOUBLE_EQ(lookAngles[0].YPolyGet().Coeff0Get(), 8e-05);  // no YLOS_1: slope 0, nothing to shift
  EXPECT_DOUBLE_EQ(lookAngles[0].YPolyGet().Coeff1Get(), 0.0);

  const std::vector<DimapEphemerisPoint> points = document->EphemerisPointsGet();
  // The points run from 05:04:53 to 05:09:53, 300 s in ten steps. Values of the first and last are
  // spelled out here; the next test compares all of them.
  ASSERT_EQ(points.size(), 11u);
  EXPECT_EQ(points[0].TimeGet(), L"2025-01-19T05:04:53.000000Z");
  EXPECT_DOUBLE_EQ(points[0].PositionGet().XValueGet(), 203767.77);
  EXPECT_DOUBLE_EQ(points[0].PositionGet().YValueGet(), 5565030.57);
  EXPECT_DOUBLE_EQ(points[0].PositionGet().ZValueGet(), 4360255.686);
  EXPECT_DOUBLE_EQ(points[0].VelocityGet().XValueGet(), 1521.426293781231);
  EXPECT_DOUBLE_EQ(points[0].VelocityGet().YValueGet(), 4508.077276237309);
  EXPECT_DOUBLE_EQ(points[0].VelocityGet().ZValueGet(), -5808.53038890101);
  EXPECT_EQ(points[10].TimeGet(), L"2025-01-19T05:09:53.000000Z");
  EXPECT_DOUBLE_EQ(points[10].PositionGet().ZValueGet(), 2427494.494);
  EXPECT_DOUBLE_EQ(points[10].VelocityGet().XValueGet(), 1430.264012950123);

  // Attitudes come as polynomials or as a list of quaternions; this document has the polynomials
  // checked above, and its missing list reads as empty, not as an error.
  EXPECT_TRUE(document->QuaternionListGet().empty());
}

// Every ephemeris point of every delivered document, against the file read by plain pugixml.
TEST(DeliveredDocuments, EphemerisPointsMatchTheFileInDocumentOrder) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::pair<std::string, const wchar_t*> documents[] = {
      {kPhrCropped69, L"PHR_SENSOR"}, {kPhrCropped70, L"PHR_SENSOR"}, {kPhrFull285, L"PHR_SENSOR"},
      {kPhrFull287, L"PHR_SENSOR"},   {kPneo126, L"PNEO_SENSOR"},     {kPneo456, L"PNEO_SENSOR"}};
  for (const auto& [path, type] : documents) {
    SCOPED_TRACE(path);
    // Must outlive expected, whose nodes are handles into this tree. A failed load ends the whole
    // test, so the documents after it are not compared.
    pugi::xml_document oracle;
    ASSERT_TRUE(oracle.load_file(path.c_str()));
    // Every step is named from the root, so a Point elsewhere in the file does not count.
    const pugi::xpath_node_set expected =
        oracle.select_nodes("/Dimap_Document/Geometric_Data/Refined_Model/Ephemeris/Point_List/Point");
    const auto document = Open(path, type);
    ASSERT_NE(document, nullptr);
    const std::vector<DimapEphemerisPoint> points = document->EphemerisPointsGet();
    ASSERT_EQ(points.size(), expected.size());
    // Without this, a document with no points on either side would pass, as the loop would compare
    // nothing.
    ASSERT_GT(points.size(), 0u);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const pugi::xml_node point = expected[i].node();
      const std::vector<double> position = Numbers(point.child("LOCATION_XYZ"));
      const std::vector<double> velocity = Numbers(point.child("VELOCITY_XYZ"));
      ASSERT_EQ(position.size(), 3u);
      ASSERT_EQ(velocity.size(), 3u);
      // The time is compared as text: the library must hand it over as written, with no parsing or
      // rounding.
      EXPECT_EQ(points[i].TimeGet(), Wide(point.child_value("TIME")));
      // Each side turns decimal text into a double in its own way, so a difference of up to four
      // representable steps is allowed.
      EXPECT_DOUBLE_EQ(points[i].PositionGet().XValueGet(), position[0]);
      EXPECT_DOUBLE_EQ(points[i].PositionGet().YValueGet(), position[1]);
      EXPECT_DOUBLE_EQ(points[i].PositionGet().ZValueGet(), position[2]);
      EXPECT_DOUBLE_EQ(points[i].VelocityGet().XValueGet(), velocity[0]);
      EXPECT_DOUBLE_EQ(points[i].VelocityGet().YValueGet(), velocity[1]);
      EXPECT_DOUBLE_EQ(points[i].VelocityGet().ZValueGet(), velocity[2]);
    }
  }
}

// X0' = XLOS_0 + XLOS_1 * (FIRST_COL - 1); a full swath (FIRST_COL 1) keeps its polynomials.
TEST(PhrDocuments, LookAnglesAreRebasedToProductColumns) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  struct Case {
    std::string path;
    int firstCol;
    double xlos0, xlos1, ylos0;
  };
  // The two full swaths make the factor firstCol - 1 zero, so they check that nothing is shifted
  // when nothing was cropped.
  const Case cases[] = {
      {kPhrCropped69, 15460, -0.01422, 7.11e-07, 8e-05},
      {kPhrCropped70, 15729, -0.01422, 7.11e-07, 8e-05},
      {kPhrFull285, 1, -0.014222, 7.113e-07, 8.000000000000001e-05},
      {kPhrFull287, 1, -0.014222, 7.113e-07, 8.000000000000001e-05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto document = Open(c.path, L"PHR_SENSOR");
    ASSERT_NE(document, nullptr);
    const std::vector<DimapPolynomialLookAngle> lookAngles = document->PolynomialLookAnglesGet();
    ASSERT_EQ(lookAngles.size(), 1u);
    // For firstCol 15729 this is -0.01422 + 7.11e-07 * 15728 = -0.003037392; for firstCol 1 it
    // stays -0.014222.
    EXPECT_DOUBLE_EQ(lookAngles[0].XPolyGet().Coeff0Get(), c.xlos0 + c.xlos1 * (c.firstCol - 1));
    EXPECT_DOUBLE_EQ(lookAngles[0].XPolyGet().Coeff1Get(), c.xlos1);
    // With slope 0 the shift adds nothing, whatever firstCol is.
    EXPECT_DOUBLE_EQ(lookAngles[0].YPolyGet().Coeff0Get(), c.ylos0);
    EXPECT_DOUBLE_EQ(lookAngles[0].YPolyGet().Coeff1Get(), 0.0);
  }
}

TEST(PneoDocuments, UnitsQuaternionListsAndProfile) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  struct Case {
    std::string path;
    double linePeriodMicroseconds;
    double firstQ0, firstQ3, lastQ1;
    std::wstring firstTime, lastTime;
  };
  const Case cases[] = {
      {kPneo126, 43.555296053982694, 0.1644679324369384, -0.30553028069531585, 0.9296669614209734,
       L"2021-11-07T10:29:11.948821Z", L"2021-11-07T10:29:11.979359Z"},
      {kPneo456, 43.555297316076924, 0.14836342243128295, -0.47623876301081497, 0.8629798166719351,
       L"2021-11-07T10:29:44.970805Z", L"2021-11-07T10:29:45.001346Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // root stays alive while Open runs on the same path, so the factory reads on from the file
    // that the root node holds open.
    DimapRootNode root;
    root.Initialize(Wide(c.path));
    EXPECT_EQ(root.GetProfileName(), L"PNEO_SENSOR");
    const auto document = Open(c.path, L"pneo_sensor");  // the type's case does not matter
    ASSERT_NE(document, nullptr);
    // The profile is given as the file writes it, in upper case, not as the type passed to Open.
    EXPECT_EQ(document->MetadataIdGet().ProfileGet(), L"PNEO_SENSOR");
    // Microseconds become seconds: 43.555296053982694 gives about 4.3555e-05. The bare value of
    // the PHR document above is scaled by 1e-3 instead, so the unit matters.
    EXPECT_DOUBLE_EQ(document->TimeStampGet().LinePeriodGet(), c.linePeriodMicroseconds / 1e6);
    const DimapInstrumentConfiguration instrument = document->InstrumentConfigurationGet();
    EXPECT_DOUBLE_EQ(instrument.FocalLength(), 25.2);     // unit="m"
    EXPECT_DOUBLE_EQ(instrument.DetectorSizeX(), 12e-6);  // unit="micrometer"
    EXPECT_DOUBLE_EQ(instrument.DetectorSizeY(), 12e-6);
    // A default-constructed DimapPolynomialQuaternions also has order 0, so this is how a document
    // without polynomials reads.
    EXPECT_EQ(document->QuaternionPolynomialsGet().OrderGet(), 0);
    EXPECT_TRUE(document->PolynomialLookAnglesGet().empty());  // trimmed by their publisher
    const std::vector<DimapQuaternion> quaternions = document->QuaternionListGet();
    // front and back are undefined on an empty list, so the count is asserted first. The first and
    // last times lie about 30.5 ms apart, so a reversed list would fail below.
    ASSERT_EQ(quaternions.size(), 8u);
    EXPECT_DOUBLE_EQ(quaternions.front().Q0Get(), c.firstQ0);
    EXPECT_DOUBLE_EQ(quaternions.front().Q3Get(), c.firstQ3);
    EXPECT_EQ(quaternions.front().TimeGet(), c.firstTime);
    EXPECT_DOUBLE_EQ(quaternions.back().Q1Get(), c.lastQ1);
    EXPECT_EQ(quaternions.back().TimeGet(), c.lastTime);
  }
}

// The RPC document of a delivery declares the sensor's profile too, with the sub-profile RPC: its root
// names PNEO_SENSOR, but the factory opens no sensor document from it.
TEST(PneoDocuments, TheRpcDocumentOfTheDeliveryIsNoSensorDocument) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  DimapRootNode root;
  root.Initialize(Wide(kPneoRpc126));
  EXPECT_EQ(root.GetProfileName(), L"PNEO_SENSOR");
  // The profile name matches and null still comes back, so a caller must check the factory's
  // result even after asking the root node.
  EXPECT_EQ(Open(kPneoRpc126, L"PNEO_SENSOR"), nullptr);
}

}  // namespace
