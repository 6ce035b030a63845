// The real DIMAP documents delivered by the ground segment, each copied at run time beside an
// empty image into a temporary folder. The expected values are read from the XML independently.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "host/plugin_loader/scene_road.h"
#include "plugin/entry_points.h"
#include "tests/support/document_folders.h"
#include "tests/support/heap_accounting.h"
#include "tests/support/host_strings.h"
#include "tests/support/printed_reports.h"
#include "tests/support/record_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// Seconds since 1970 of a time written year-month-dayThour:minute:seconds, through the C library.
double EpochSeconds(const std::string& text) {
  // Zeroed first, so the seconds field of the struct stays 0. The seconds are read apart as a
  // double because that field holds whole numbers only: 30.25 seconds would lose its fraction
  // there.
  std::tm fields{};
  double seconds = 0.0;
  // Reading stops after the seconds, so a trailing zone letter is left unread.
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf", &fields.tm_year, &fields.tm_mon, &fields.tm_mday, &fields.tm_hour,
              &fields.tm_min, &seconds);
  // The C library counts years from 1900 and months from 0: 2013-03-14 becomes year 113 and month
  // 2, with the day left at 14.
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  // timegm takes the fields as UTC, so the result does not depend on the time zone of the machine
  // running the test.
  return static_cast<double>(::timegm(&fields)) + seconds;
}

// Copies a real document into a temporary folder as scene.xml beside an empty scene.tif.
class RealScene {
 public:
  // The list starts from null and each append hands back the list to go on with, so the image
  // comes first and the support file second. Both strings are members, which keeps the pointers
  // from Image() and Support() usable as long as the scene lives.
  explicit RealScene(const std::filesystem::path& document) {
    folder_.Copy(document, "scene.xml");
    image_ = HostTextOf(folder_.Write("scene.tif", ""));
    support_ = HostTextOf(folder_.Path() / "scene.xml");
    list_ = zkstr_StringListAppend(zkstr_StringListAppend(nullptr, image_.c_str(), nullptr), support_.c_str(), nullptr);
  }
  ~RealScene() { zkstr_StringListFree(list_); }
  // The destructor frees the list, so a copy would free the same list a second time.
  RealScene(const RealScene&) = delete;
  RealScene& operator=(const RealScene&) = delete;
  const std::u16string& Image() const { return image_; }
  const std::u16string& Support() const { return support_; }
  const StringList* List() const { return list_; }

 private:
  TempFolder folder_;
  std::u16string image_, support_;
  StringList* list_ = nullptr;
};

// Loads each document through the exports and compares the tree with values that pugixml reads
// from the same file, so that an error in the loader's own parsing cannot hide in the expectation.
TEST(RealPleiadesDocuments, LoadCompletely) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::vector<std::filesystem::path> documents = RealDocuments("phr");
  // The count is fixed first, because a folder without documents would otherwise let the loop pass
  // without checking anything.
  ASSERT_EQ(documents.size(), 4u);
  for (const auto& document : documents) {
    SCOPED_TRACE(document.filename().string());
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(document.c_str()));
    const pugi::xml_node root = xml.child("Dimap_Document");
    const pugi::xml_node model = root.child("Geometric_Data").child("Refined_Model");

    const RealScene scene(document);
    int32_t valid = 0;
    EXPECT_EQ(pleiadesIsFileValid(scene.Image().c_str(), nullptr, &valid), 1);
    // Started after the scene has built its list and after the validity check, so the balance
    // covers only what the extraction keeps.
    const HeapDelta heap;
    ErrorReport* report = nullptr;
    SensorMetaData* metaData = pleiadesExtractSensorMetaData(scene.List(), scene.Image().c_str(), &report);
    // Stops here on a failed load, since everything below reads through the handle; the report's
    // message then shows the reason.
    ASSERT_NE(metaData, nullptr) << (report != nullptr ? Text(zkerr_ReportMessage(report)) : "");
    EXPECT_EQ(report, nullptr);
    EXPECT_EQ(Text(metaData->supportFileName), Text(scene.Support().c_str()));
    ASSERT_NE(metaData->dimData, nullptr);
    const DimData& data = *metaData->dimData;

    EXPECT_EQ(Text(data.metadataId->profile), "PHR_SENSOR");
    const pugi::xml_node dimensions = root.child("Raster_Data").child("Raster_Dimensions");
    EXPECT_EQ(data.rasterDimensions->nCols, dimensions.child("NCOLS").text().as_double());
    EXPECT_EQ(data.rasterDimensions->nRows, dimensions.child("NROWS").text().as_double());
    EXPECT_EQ(data.rasterDimensions->nBands, dimensions.child("NBANDS").text().as_double());
    EXPECT_EQ(data.rasterEncoding->nBits,
              root.child("Raster_Data").child("Raster_Encoding").child("NBITS").text().as_int());
    // From here to the imaging mode the expected texts are literals, so each of the documents must
    // share them.
    EXPECT_EQ(Text(data.coordRefSys->projection->projCode), "epsg:4326");
    EXPECT_EQ(Text(data.coordRefSys->projection->projName), "WGS 84");
    EXPECT_EQ(data.sources->count, 1);
    EXPECT_EQ(Text(data.sources->items[0].sceneSource->imagingMode), "P");

    const auto vertices = root.child("Dataset_Content").child("Dataset_Extent").children("Vertex");
    const DimFrameVertices& frame = **data.frameVertices;
    ASSERT_EQ(frame.count, std::distance(vertices.begin(), vertices.end()));
    EXPECT_DOUBLE_EQ(frame.vertices[0].lon, vertices.begin()->child("LON").text().as_double());
    EXPECT_DOUBLE_EQ(frame.vertices[0].lat, vertices.begin()->child("LAT").text().as_double());

    const DimSensorModel& sensor = *data.geometry->sensorModel;
    const std::string start = model.child("Time").child("Time_Range").child("START").text().get();
    EXPECT_EQ(Text(sensor.timeStamp->referenceTime), start);
    // The tree holds a thousandth of the XML value: a LINE_PERIOD of 0.5 is expected as 0.0005.
    EXPECT_DOUBLE_EQ(sensor.timeStamp->linePeriod,
                     model.child("Time").child("Time_Stamp").child("LINE_PERIOD").text().as_double() / 1000.0);
    EXPECT_EQ(sensor.lookAngles->count, 1);
    EXPECT_DOUBLE_EQ(sensor.lookAngles->polynomials[0].xCoeff1, model.child("Geometric_Calibration")
                                                                    .child("Instrument_Calibration")
                                                                    .child("Polynomial_Look_Angles")
                                                                    .child("XLOS_1")
                                                                    .text()
                                                                    .as_double());

    const DimEphemerisPoints& points = *data.geometry->ephemeris->points;
    const auto xmlPoints = model.child("Ephemeris").child("Point_List").children("Point");
    // An ASSERT, because the loop below indexes the loaded points by the number of XML points and
    // would run past their end if the XML had more.
    ASSERT_EQ(points.count, std::distance(xmlPoints.begin(), xmlPoints.end()));
    int32_t i = 0;
    for (const pugi::xml_node point : xmlPoints) {
      const std::string time = point.child("TIME").text().get();
      EXPECT_EQ(Text(points.points[i].time), time);
      // The relative time is the point's time minus the model's START, negative for a point before
      // it. Both are seconds since 1970, and near 1.7e9 a double moves in steps of about 2.4e-7,
      // so the difference is compared within 1e-6 rather than as an exact double.
      EXPECT_NEAR(points.points[i].relTime, EpochSeconds(time) - EpochSeconds(start), 1e-6) << time;
      ++i;
    }

    // These documents give their attitudes as polynomials, so the polynomial branch must be filled
    // and the list branch must stay null. The expected order is the DEGREE of Q0.
    const DimAttitudes& attitudes = **data.geometry->attitudes;
    ASSERT_NE(attitudes.polynomials, nullptr);
    EXPECT_EQ(attitudes.list, nullptr);
    const pugi::xml_node polynomials = model.child("Attitudes").child("Polynomial_Quaternions");
    EXPECT_EQ(attitudes.polynomials->order, polynomials.child("Q0").child("DEGREE").text().as_int());
    EXPECT_DOUBLE_EQ(attitudes.polynomials->offset, polynomials.child("OFFSET").text().as_double());

    // The handle takes 3 blocks: the record and its two file names. The tree takes 34 plus one for
    // each ephemeris point, so a document with 10 points must hold 47. A change in how the loader
    // allocates shows up here and needs a new count.
    EXPECT_EQ(heap.LiveBlocks(), 3 + 34 + points.count);
    // The references taken above point into this tree and must not be used after this call.
    pleiadesFreeSensorMetaData(metaData, nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

// The trimmed Pleiades Neo documents are valid but carry no look angles.
TEST(RealPleiadesNeoDocuments, FailForWantOfLookAngles) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const std::vector<std::filesystem::path> documents = RealDocuments("pneo");
  ASSERT_EQ(documents.size(), 2u);
  for (const auto& document : documents) {
    SCOPED_TRACE(document.filename().string());
    const RealScene scene(document);
    int32_t valid = 0;
    // The validity check accepts these documents although the extraction below refuses them, so a
    // valid answer does not promise a successful load.
    EXPECT_EQ(pleiadesIsFileValid(scene.Image().c_str(), nullptr, &valid), 1);
    // Set up before the extraction, because the cause is printed during the load.
    const PrintedReports printed;
    const HeapDelta heap;
    ErrorReport* report = nullptr;
    EXPECT_EQ(pleiadesExtractSensorMetaData(scene.List(), scene.Image().c_str(), &report), nullptr);
    // Nothing of the partly built tree may remain. The report is still alive here but does not
    // disturb the count, as reports are not on the host heap.
    EXPECT_EQ(heap.LiveBlocks(), 0);
    // The missing look angles are named only in the printed lines; the report chain holds just the
    // two general messages, outermost first.
    EXPECT_TRUE(printed.Contain("Look angle information not available!")) << testing::PrintToString(printed.Lines());
    EXPECT_THAT(ReportMessages(report),
                testing::ElementsAre("Failed in loading Pleiades metadata.", "Cannot load metadata"));
    zkerr_DeleteErrorReportEx(&report);
  }
}

}  // namespace
