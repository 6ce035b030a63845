// Which rows a scene's ephemeris and attitude lists cover, read from its tree, and the model that
// refuses rows beyond them: on the samples and the real documents, and on the PNEO sample with its
// quaternion list cut short.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/geometry/heights.h"
#include "host/geometry/sensor_model.h"
#include "host/program/scene_geometry.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/dem_files.h"
#include "tests/support/document_folders.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using geometry::GeometryError;

// Seconds of the day of a DIMAP time, "YYYY-MM-DDThh:mm:ss.ffffffZ", read apart from the plug-in.
double SecondsOfDay(std::string_view time) {
  const auto number = [time](std::size_t at, std::size_t length) {
    return std::stod(std::string(time.substr(at, length)));
  };
  return number(11, 2) * 3600.0 + number(14, 2) * 60.0 + number(17, time.size() - 18);
}

// What a real PNEO document's own times say its lists cover, in its ROW numbering (row 1 at START,
// one row a LINE_PERIOD, in microseconds there).
struct ListTimes {
  double first, last, step;
};
struct DocumentTimes {
  ListTimes ephemeris, quaternions;
};
DocumentTimes TimesOfPneoDocument(const fs::path& document) {
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_file(document.c_str())) << document;
  const pugi::xml_node root = xml.document_element();
  const pugi::xml_node time = root.first_element_by_path("Geometric_Data/Refined_Model/Time");
  const double start = SecondsOfDay(time.first_element_by_path("Time_Range/START").text().get());
  const double period = time.first_element_by_path("Time_Stamp/LINE_PERIOD").text().as_double() * 1e-6;
  const auto rowsOf = [&](const char* path, const char* entry) {
    std::vector<double> rows;
    for (const pugi::xml_node& node : root.first_element_by_path(path).children(entry)) {
      rows.push_back(1.0 + (SecondsOfDay(node.child("TIME").text().get()) - start) / period);
    }
    EXPECT_GT(rows.size(), 1u) << path;
    return ListTimes{rows.front(), rows.back(), (rows.back() - rows.front()) / static_cast<double>(rows.size() - 1)};
  };
  return {rowsOf("Geometric_Data/Refined_Model/Ephemeris/Point_List", "Point"),
          rowsOf("Geometric_Data/Refined_Model/Attitudes/Quaternion_List", "Quaternion")};
}

// The samples and the real PHR documents are covered, their attitude by polynomials (PHR) or by a
// list (PNEO); the real PNEO documents' lists stop a few hundred rows into their scenes, at the rows
// their own times say.
TEST(SceneCoverage, WhatTheListsOfTheDocumentsHereCover) {
  for (const char* sensor : {"phr", "pneo"}) {
    SCOPED_TRACE(sensor);
    const LoadedScene scene = LoadScene(SampleDocument(sensor));
    const std::optional<SceneCoverage> coverage = CoverageOf(&scene.Tree());
    ASSERT_TRUE(coverage);
    EXPECT_TRUE(coverage->Covers());
    EXPECT_EQ(coverage->rows, scene.Record().rows);
    EXPECT_EQ(coverage->pixelOrigin, 1);
    EXPECT_EQ(coverage->ephemeris.count, scene.Tree().geometry->ephemeris->points->count);
    EXPECT_EQ(coverage->attitude.has_value(), std::string_view(sensor) == "pneo");
    EXPECT_TRUE(coverage->Text().ends_with("of the scene's 1 to " + std::to_string(coverage->rows)))
        << coverage->Text();
  }
  SKIP_WITHOUT_REAL_DOCUMENTS();
  for (const fs::path& document : RealDocuments("phr")) {
    const std::optional<SceneCoverage> coverage = CoverageOf(&LoadScene(document).Tree());
    ASSERT_TRUE(coverage) << document;
    EXPECT_TRUE(coverage->Covers()) << document;
    EXPECT_FALSE(coverage->attitude) << document;
  }
  const struct {
    const char* document;
    const char* text;
  } pneo[] = {
      {"DIM_PNEO3_202111071029126_PAN_trimmed.XML",
       "ephemeris list rows 67 to 767, attitude list rows -33 to 667; with a sample step beyond each list's ends, "
       "rows -33 to 767 of the scene's 1 to 33085"},
      {"DIM_PNEO3_202111071029456_PAN_trimmed.XML",
       "ephemeris list rows 9 to 709, attitude list rows -91 to 609; with a sample step beyond each list's ends, rows "
       "-91 to 709 of the scene's 1 to 32913"},
  };
  for (const auto& c : pneo) {
    SCOPED_TRACE(c.document);
    const TempFolder folder;
    const fs::path real = RealDocument("pneo", c.document);
    const LoadedScene scene =
        LoadScene(folder.Write(c.document, WithPneoLookAngles(ReadBytes(real), kRealPneoLookAngles)));
    const std::optional<SceneCoverage> coverage = CoverageOf(&scene.Tree());
    ASSERT_TRUE(coverage && coverage->attitude);
    const DocumentTimes times = TimesOfPneoDocument(real);
    // The document's times are whole microseconds, a fortieth of a row.
    const auto expectRows = [origin = coverage->pixelOrigin](const ListRows& rows, const ListTimes& expected) {
      EXPECT_NEAR(rows.first + origin, expected.first, 1e-6);
      EXPECT_NEAR(rows.last + origin, expected.last, 1e-6);
      EXPECT_NEAR(rows.step, expected.step, 1e-6);
    };
    expectRows(coverage->ephemeris, times.ephemeris);
    expectRows(*coverage->attitude, times.quaternions);
    EXPECT_EQ(coverage->ephemeris.count, 8);
    EXPECT_EQ(coverage->attitude->count, 8);
    EXPECT_NEAR(
        coverage->first + 1,
        std::max(times.ephemeris.first - times.ephemeris.step, times.quaternions.first - times.quaternions.step), 1e-6);
    EXPECT_NEAR(coverage->last + 1,
                std::min(times.ephemeris.last + times.ephemeris.step, times.quaternions.last + times.quaternions.step),
                1e-6);
    EXPECT_FALSE(coverage->Covers());
    EXPECT_EQ(coverage->Text(), c.text);
  }
}

// The PNEO sample's document with its quaternion list cut to its first `kept` entries, loaded.
LoadedScene PneoSampleKeeping(std::size_t kept) {
  const TempFolder folder;
  return LoadScene(folder.Write("scene.xml", WithQuaternionsKept(ReadBytes(SampleDocument("pneo")), kept)));
}

// A list covers one of its own sample steps beyond its last time: the PNEO sample's list cut after
// its last entry before the scene's last line still covers it; one entry fewer, and the last rows
// lie beyond.
TEST(SceneCoverage, AListCoversASampleStepBeyondItsEnds) {
  const LoadedScene full = LoadScene(SampleDocument("pneo"));
  const DimQuaternionList& list = *(*full.Tree().geometry->attitudes)->list;
  const double linePeriod = full.Record().linePeriod, end = full.Record().rows - 0.5;
  std::size_t before = 0;  // the entries before the last line's outer edge
  while (before < static_cast<std::size_t>(list.count) && list.items[before].relTime / linePeriod < end) ++before;
  ASSERT_LT(before, static_cast<std::size_t>(list.count));
  const double lastBefore = list.items[before - 1].relTime / linePeriod;
  const double step = (list.items[1].relTime - list.items[0].relTime) / linePeriod;
  // Not a case at the edge unless the list's last entry lies well inside the step before the end.
  ASSERT_GT(end - lastBefore, 1.0);
  ASSERT_LT(end - lastBefore, step - 1.0);

  const std::optional<SceneCoverage> within = CoverageOf(&PneoSampleKeeping(before).Tree());
  ASSERT_TRUE(within && within->attitude);
  EXPECT_NEAR(within->attitude->last, lastBefore, 1e-9);
  EXPECT_TRUE(within->Covers());
  EXPECT_GE(within->last, end);

  const std::optional<SceneCoverage> beyond = CoverageOf(&PneoSampleKeeping(before - 1).Tree());
  ASSERT_TRUE(beyond && beyond->attitude);
  EXPECT_FALSE(beyond->Covers());
  // Its last entry and one step: the entry after it, which it no longer holds.
  EXPECT_NEAR(beyond->last, lastBefore, 1e-3);
  EXPECT_LT(beyond->last, end);
}

// The scene's geometry refuses rows beyond its lists, whatever the road: image to ground (on a height
// or on changing ground), ground to image, the state of a row and the batch; within them it answers
// as the whole list does.
TEST(SceneCoverage, TheModelRefusesRowsBeyondItsLists) {
  const LoadedScene full = LoadScene(SampleDocument("pneo"));
  const LoadedScene cut = PneoSampleKeeping(14);
  const SceneGeometry whole = MakeSceneGeometry(full.road, DeliveryFile::OnDisk(SampleDocument("pneo")));
  // The cut document is gone with its folder: refraction as the sample's document says, true.
  const SceneGeometry shortened = MakeSceneGeometry(cut.road, DeliveryFile(), RefractionChoice::kOn);
  ASSERT_TRUE(shortened.coverage && shortened.model.coveredRows);
  const SceneCoverage& coverage = *shortened.coverage;
  ASSERT_FALSE(coverage.Covers());
  EXPECT_EQ(shortened.model.coveredRows->first, coverage.first);
  EXPECT_EQ(shortened.model.coveredRows->last, coverage.last);
  EXPECT_EQ(shortened.model.coveredRows->shownOrigin, 1);
  ASSERT_TRUE(whole.model.coveredRows);
  EXPECT_LE(whole.model.coveredRows->first, -0.5);
  EXPECT_GE(whole.model.coveredRows->last, whole.model.rows - 0.5);

  const geometry::SensorModel& model = shortened.model;
  const double height = 120.0, col = 0.4 * model.columns;
  // Within: the ground the whole list gives, to a millimetre.
  for (double row : {-0.5, 0.0, 1000.0, coverage.last - 1.0}) {
    SCOPED_TRACE(row);
    const geometry::GroundLocation seen = geometry::ImageToGround(model, row, col, height);
    const geometry::GroundLocation truth = geometry::ImageToGround(whole.model, row, col, height);
    EXPECT_NEAR(seen.lon, truth.lon, 1e-8);
    EXPECT_NEAR(seen.lat, truth.lat, 1e-8);
    const geometry::ImageLocation back = geometry::GroundToImage(model, truth.lon, truth.lat, height);
    EXPECT_NEAR(back.row, row, 1e-3);
  }
  // Beyond: refused with the rows named, in the document's numbering.
  const std::string covered = "the rows the scene's ephemeris and attitude lists cover (" +
                              std::to_string(static_cast<int>(std::ceil(coverage.first + 1))) + " to " +
                              std::to_string(static_cast<int>(std::floor(coverage.last + 1))) +
                              ", a sample step beyond each list's ends included): the record's samples there are "
                              "extrapolated";
  const auto refusal = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const GeometryError& error) {
      return std::string(error.what());
    }
    return std::string("answered");
  };
  const double beyond = 10000.0;
  EXPECT_EQ(refusal([&] { geometry::ImageToGround(model, beyond, col, height); }), "row 10001 lies beyond " + covered);
  EXPECT_EQ(refusal([&] { geometry::StateAtRow(model, 9000.25); }), "row 9001.25 lies beyond " + covered);
  // A ground point that a row beyond them sees: the row that sees it is refused, wherever the
  // extrapolated samples put it.
  const geometry::GroundLocation far = geometry::ImageToGround(whole.model, beyond, col, height);
  const std::string projected = refusal([&] { geometry::GroundToImage(model, far.lon, far.lat, height); });
  EXPECT_NE(projected.find(" lies beyond " + covered), std::string::npos) << projected;
  // On ground whose height changes, a DEM, alike.
  const auto slopingAt = [](double lon, double lat) { return 200.0 + 5000.0 * (lat - 48.25) + 900.0 * (lon + 4.8); };
  const TempFolder folder;
  const geometry::DemHeights sloping(
      WriteDem(folder.Path() / "sloping.tif", {.system = "EPSG:4326",
                                               .transform = {-4.95, 0.0005, 0.0, 48.33, 0.0, -0.0005},
                                               .width = 600,
                                               .height = 300,
                                               .value = slopingAt,
                                               .noDataCells = {},
                                               .noData = std::nullopt,
                                               .doubles = true}));
  const geometry::GroundLocation onSlope = geometry::ImageToGroundOn(model, 1000.0, col, sloping);
  EXPECT_NEAR(onSlope.height, slopingAt(onSlope.lon, onSlope.lat), 2e-3);
  EXPECT_EQ(refusal([&] { geometry::ImageToGroundOn(model, beyond, col, sloping); }),
            "row 10001 lies beyond " + covered);
  const std::vector<std::array<double, 2>> points = {{100.0, col}, {beyond, col}, {coverage.last, col}};
  const std::vector<geometry::BatchGround> batch = geometry::ImageToGroundBatch(model, points, height);
  EXPECT_TRUE(batch[0].ok);
  EXPECT_FALSE(batch[1].ok);
  EXPECT_TRUE(batch[2].ok);
}

// At the covered rows' very ends a row is answered, past them refused; a model without covered
// rows takes every row of its samples.
TEST(SceneCoverage, TheEndsOfTheCoveredRows) {
  const LoadedScene full = LoadScene(SampleDocument("pneo"));
  geometry::SensorModel model = geometry::MakeSensorModel(full.Record());
  ASSERT_FALSE(model.coveredRows);
  model.coveredRows = geometry::SensorModel::CoveredRows{100.25, 200.75, 1, "rows 101 to 201"};
  const struct {
    double row;
    const char* refusal;  // null: answered
  } cases[] = {
      {100.25, nullptr},
      {200.75, nullptr},
      {150.0, nullptr},
      {100.24, "row 101.24 lies beyond rows 101 to 201: the record's samples there are extrapolated"},
      {200.76, "row 201.76 lies beyond rows 101 to 201: the record's samples there are extrapolated"},
      {-0.5, "row 0.50 lies beyond rows 101 to 201: the record's samples there are extrapolated"},
      {5000.0, "row 5001 lies beyond rows 101 to 201: the record's samples there are extrapolated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    try {
      geometry::ImageToGround(model, c.row, 10.0, 0.0);
      EXPECT_EQ(c.refusal, nullptr);
    } catch (const GeometryError& error) {
      EXPECT_STREQ(error.what(), c.refusal == nullptr ? "answered" : c.refusal);
    }
  }
  // Without them, the whole image.
  model.coveredRows.reset();
  EXPECT_NO_THROW(geometry::ImageToGround(model, model.rows - 0.5, 10.0, 0.0));
  EXPECT_NO_THROW(geometry::ImageToGround(model, -0.5, 10.0, 0.0));
}

}  // namespace
