// A catalog record's forms on hand-made footprints and texts: every polygon one closed,
// counter-clockwise outer ring of the footprint's vertices, whatever their order, and valid as OGR
// has it; a footprint across the antimeridian cut in two there; no geometry, and the reason, for
// vertices that make no polygon a GIS can read; CSV fields quoted where they must be, the WKT always.
#include <gtest/gtest.h>

#include <cpl_error.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "host/program/catalog_record.h"

namespace {

using Json = nlohmann::ordered_json;

std::vector<LonLat> Reversed(std::vector<LonLat> ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

// count vertices on a circle of radius degrees around lon, lat, counter-clockwise.
std::vector<LonLat> Circle(double lon, double lat, double radius, size_t count) {
  std::vector<LonLat> ring;
  for (size_t i = 0; i < count; ++i) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    ring.push_back({lon + radius * std::cos(angle), lat + radius * std::sin(angle)});
  }
  return ring;
}

// count vertices along the parallel of lat, counter-clockwise seen from above the north pole.
std::vector<LonLat> Parallel(double lat, size_t count) {
  std::vector<LonLat> ring;
  for (size_t i = 0; i < count; ++i)
    ring.push_back({-180.0 + 360.0 * static_cast<double>(i) / static_cast<double>(count), lat});
  return ring;
}

// OGR's IsValid of a geometry given as WKT or as GeoJSON, quietly (OGR would print why not).
bool OgrValid(const std::string& text, bool geoJson) {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  OGRGeometryH geometry = nullptr;
  if (geoJson) {
    geometry = OGR_G_CreateGeometryFromJson(text.c_str());
  } else {
    char* wkt = const_cast<char*>(text.c_str());
    OGR_G_CreateFromWkt(&wkt, nullptr, &geometry);
  }
  const bool valid = geometry != nullptr && OGR_G_IsValid(geometry) != 0;
  if (geometry != nullptr) OGR_G_DestroyGeometry(geometry);
  CPLPopErrorHandler();
  return valid;
}

// The vertices as they are, as one polygon in WKT.
std::string RawWkt(const std::vector<LonLat>& vertices) {
  std::string text = "POLYGON ((";
  for (size_t i = 0; i <= vertices.size(); ++i) {
    const LonLat& v = vertices[i % vertices.size()];
    text += (i == 0 ? "" : ", ") + std::to_string(v[0]) + " " + std::to_string(v[1]);
  }
  return text + "))";
}

TEST(CatalogRecord, FootprintShapes) {
  ASSERT_NE(OGRGetGEOSVersion(nullptr, nullptr, nullptr), 0) << "OGR's IsValid needs GDAL built with GEOS";
  const std::vector<LonLat> clockwise = {{84.230, 28.415}, {84.278, 28.416}, {84.274, 28.305}, {84.226, 28.305}};
  const std::vector<LonLat> across = {{179.98, -16.60}, {-179.95, -16.61}, {-179.96, -16.70}, {179.97, -16.69}};
  const double nan = std::nan("");
  const double infinity = std::numeric_limits<double>::infinity();
  // A C open to the west, its notch reaching past the antimeridian: the part west of 180 is two
  // pieces, which one ring cut at 180 cannot make.
  const std::vector<LonLat> acrossTwice = {{179.5, 0.0}, {-179.5, 0.0}, {-179.5, 3.0}, {179.5, 3.0},
                                           {179.5, 2.0}, {-179.8, 2.0}, {-179.8, 1.0}, {179.5, 1.0}};
  const struct {
    const char* name;
    std::vector<LonLat> vertices;
    size_t polygons;
    const char* refusal;  // null: none
  } cases[] = {
      {"clockwise, as Pleiades documents list them", clockwise, 1, nullptr},
      {"counter-clockwise", Reversed(clockwise), 1, nullptr},
      {"closed already", {clockwise[0], clockwise[1], clockwise[2], clockwise[3], clockwise[0]}, 1, nullptr},
      {"a vertex twice in a row", {clockwise[0], clockwise[1], clockwise[1], clockwise[2], clockwise[3]}, 1, nullptr},
      {"across the antimeridian", across, 2, nullptr},
      {"across the antimeridian, the other way round", Reversed(across), 2, nullptr},
      {"across the antimeridian from a vertex on it",
       {{179.5, 0.0}, {-180.0, 0.0}, {-179.5, 1.0}, {179.5, 1.0}},
       2,
       nullptr},
      {"on the antimeridian and a pole", {{179.0, 89.0}, {180.0, 89.0}, {180.0, 90.0}}, 1, nullptr},
      {"1000 vertices", Circle(10.0, 20.0, 0.1, 1000), 1, nullptr},
      {"none", {}, 0, nullptr},
      {"1001 vertices", Circle(10.0, 20.0, 0.1, 1001), 0, "more than 1000 vertices"},
      {"a vertex that is not a number",
       {clockwise[0], {nan, 28.3}, clockwise[2]},
       0,
       "a coordinate is not a finite number"},
      {"an infinite latitude",
       {clockwise[0], {84.3, infinity}, clockwise[2]},
       0,
       "a coordinate is not a finite number"},
      {"a latitude of 95", {{2.0, 95.0}, {3.0, 95.0}, {3.0, 94.0}, {2.0, 94.0}}, 0, "latitude outside -90..90"},
      {"a latitude of -90.5", {{2.0, -89.0}, {3.0, -89.0}, {2.5, -90.5}}, 0, "latitude outside -90..90"},
      {"a longitude of 500",
       {{500.0, 43.0}, {501.0, 43.0}, {501.0, 42.0}, {500.0, 42.0}},
       0,
       "longitude outside -180..180"},
      {"a longitude of 1e308", {{1e308, 43.0}, {2.5, 43.0}, {2.5, 42.0}}, 0, "longitude outside -180..180"},
      {"a longitude of -180.5", {{-180.5, 1.0}, {-179.5, 1.0}, {-179.5, 2.0}}, 0, "longitude outside -180..180"},
      {"two vertices", {clockwise[0], clockwise[1]}, 0, "fewer than 3 distinct vertices"},
      {"two vertices, one of them again",
       {clockwise[0], clockwise[1], clockwise[0], clockwise[1]},
       0,
       "fewer than 3 distinct vertices"},
      {"around the north pole",
       {{0.0, 85.0}, {90.0, 85.0}, {180.0, 85.0}, {-90.0, 85.0}},
       0,
       "the ring goes around a pole"},
      {"around the north pole, near it", Parallel(89.9, 36), 0, "the ring goes around a pole"},
      {"around the south pole, clockwise", Reversed(Parallel(-89.5, 12)), 0, "the ring goes around a pole"},
      {"200 degrees wide",
       {{-100.0, 10.0}, {100.0, 10.0}, {100.0, 11.0}, {-100.0, 11.0}},
       0,
       "wider than 90 degrees of longitude"},
      {"100 degrees wide, through Greenwich",
       {{-50.0, 10.0}, {50.0, 10.0}, {50.0, 11.0}, {-50.0, 11.0}},
       0,
       "wider than 90 degrees of longitude"},
      {"all on one line", {{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}, 0, "the vertices lie on one line"},
      {"on one line, back and forth",
       {{1.0, 1.0}, {3.0, 3.0}, {2.0, 2.0}, {4.0, 4.0}},
       0,
       "the vertices lie on one line"},
      {"a bow tie", {{2.0, 43.0}, {3.0, 44.0}, {3.0, 43.0}, {2.0, 44.0}}, 0, "the ring crosses itself"},
      {"a vertex met twice",
       {{0.0, 0.0}, {2.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}, {0.0, 2.0}, {1.0, 1.0}},
       0,
       "the ring crosses itself"},
      {"a spike", {{0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}, {2.0, 1.0}, {0.0, 1.0}}, 0, "the ring crosses itself"},
      {"across the antimeridian twice", acrossTwice, 0, "crosses the antimeridian more than once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FootprintShape shape = FootprintShapeOf(c.vertices);
    EXPECT_EQ(shape.refusal == nullptr ? std::string("(none)") : std::string(shape.refusal),
              c.refusal == nullptr ? std::string("(none)") : std::string(c.refusal));
    const std::vector<std::vector<LonLat>>& polygons = shape.polygons;
    ASSERT_EQ(polygons.size(), c.polygons);
    // What OGR says of the vertices as they are agrees with a refusal for their shape in the plane.
    const std::set<std::string> planeRefusals = {"fewer than 3 distinct vertices", "the vertices lie on one line",
                                                 "the ring crosses itself"};
    if (c.refusal != nullptr && planeRefusals.count(c.refusal) == 1) {
      EXPECT_FALSE(OgrValid(RawWkt(c.vertices), false));
    }
    double twice = 0.0;
    std::set<LonLat> corners;
    for (const std::vector<LonLat>& ring : polygons) {
      ASSERT_GE(ring.size(), 4u);
      EXPECT_EQ(ring.front(), ring.back());
      EXPECT_GT(TwiceSignedArea(ring), 0.0);
      twice += TwiceSignedArea(ring);
      for (const LonLat& v : ring) {
        EXPECT_GE(v[0], -180.0);
        EXPECT_LE(v[0], 180.0);
        corners.insert(v);
      }
    }
    // The forms: the geometry OGR takes as valid, or none and the reason.
    CatalogRecord record;
    record.footprint = c.vertices;
    const Json feature = CatalogFeature(record);
    const std::string line = CatalogCsvLine(record);
    const std::string refusal = c.refusal == nullptr ? std::string() : c.refusal;
    EXPECT_EQ(feature["properties"]["footprintError"], c.refusal == nullptr ? Json(nullptr) : Json(refusal));
    EXPECT_TRUE(line.ends_with("," + refusal + ",,\n")) << line;
    if (c.polygons == 0) {
      EXPECT_EQ(feature["geometry"], nullptr);
      EXPECT_NE(line.find(",\"\","), std::string::npos) << line;
      continue;
    }
    EXPECT_TRUE(OgrValid(feature["geometry"].dump(), true)) << feature["geometry"].dump();
    const size_t wkt = line.find(",\"") + 2;
    EXPECT_TRUE(OgrValid(line.substr(wkt, line.find('"', wkt) - wkt), false)) << line;
    // Every vertex of the document is a corner, and the parts cover what the footprint covers.
    for (const LonLat& v : c.vertices) EXPECT_EQ(corners.count(v), 1u) << v[0] << " " << v[1];
    std::vector<LonLat> unwrapped = c.vertices;
    if (c.polygons == 2) {
      for (LonLat& v : unwrapped) v[0] += v[0] < 0.0 ? 360.0 : 0.0;
    }
    EXPECT_NEAR(twice, std::abs(TwiceSignedArea(unwrapped)), 1e-12);
  }
}

TEST(CatalogRecord, GeometryInGeoJsonAndWkt) {
  CatalogRecord record;
  record.path = "order, \"one\"/DIM_A.XML";
  record.status = SceneStatus::kFailed;
  record.error = "the plug-in could not load its metadata\nerror: ...";
  EXPECT_EQ(CatalogFeature(record)["geometry"], nullptr);
  const std::string noGeometry = CatalogCsvLine(record);
  EXPECT_EQ(noGeometry.substr(0, noGeometry.find(",failed")), "\"order, \"\"one\"\"/DIM_A.XML\",");
  EXPECT_NE(noGeometry.find(",\"the plug-in could not load its metadata\nerror: ...\","), std::string::npos);
  EXPECT_TRUE(noGeometry.ends_with(",\"\",,,\n")) << noGeometry;
  // As many fields as the header has columns: 18 fields before the WKT, then footprintError,
  // pathBytes and documentBytes.
  const std::string header = CatalogCsvHeader();
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 21);
  EXPECT_EQ(std::count(noGeometry.begin(), noGeometry.end(), ','), 21 + 1) << "and the comma of the path";

  record.footprint = {{1.0, 1.0}, {1.0, 2.0}, {2.0, 2.0}, {2.0, 1.0}};
  const Json polygon = CatalogFeature(record)["geometry"];
  EXPECT_EQ(polygon["type"], "Polygon");
  EXPECT_EQ(polygon["coordinates"], Json::parse("[[[1,1],[2,1],[2,2],[1,2],[1,1]]]"));
  EXPECT_TRUE(CatalogCsvLine(record).ends_with(",\"POLYGON ((1 1, 2 1, 2 2, 1 2, 1 1))\",,,\n"));

  record.footprint = {{179.5, 1.0}, {179.5, 2.0}, {-179.5, 2.0}, {-179.5, 1.0}};
  const Json multi = CatalogFeature(record)["geometry"];
  EXPECT_EQ(multi["type"], "MultiPolygon");
  EXPECT_EQ(multi["coordinates"], Json::parse("[[[[179.5,1],[180,1],[180,2],[179.5,2],[179.5,1]]],"
                                              "[[[-180,1],[-179.5,1],[-179.5,2],[-180,2],[-180,1]]]]"));
  EXPECT_TRUE(
      CatalogCsvLine(record).ends_with(",\"MULTIPOLYGON (((179.5 1, 180 1, 180 2, 179.5 2, 179.5 1)), "
                                       "((-180 1, -179.5 1, -179.5 2, -180 2, -180 1)))\",,,\n"))
      << CatalogCsvLine(record);
}

// A text cell a spreadsheet would take for a formula gets a quote in front, in CSV only; other texts
// and numbers, negative ones too, are written as they are.
TEST(CatalogRecord, CsvTextCellsAreNeverFormulas) {
  const struct {
    std::string text;
    std::string field;  // in the CSV
  } kCases[] = {
      {"=1+2", "'=1+2"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTAB", "'\tTAB"},
      {"\rCR", "\"'\rCR\""},
      {"=A1,\"B1\"", "\"'=A1,\"\"B1\"\"\""},
      {"plain", "plain"},
      {" =1", " =1"},
      {"a=1", "a=1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    CatalogRecord record;
    record.path = c.text;
    record.fields.emplace();
    record.fields->productId = c.text;
    record.incidenceAngle = -12.5;
    record.fields->sunAzimuth = -0.25;
    const std::string line = CatalogCsvLine(record);
    EXPECT_TRUE(line.starts_with(c.field + ",")) << line;
    EXPECT_NE(line.find("," + c.field + ","), std::string::npos) << line;
    EXPECT_NE(line.find(",-12.5,"), std::string::npos) << line;
    EXPECT_NE(line.find(",-0.25,"), std::string::npos) << line;
    const Json properties = CatalogFeature(record)["properties"];
    EXPECT_EQ(properties["path"], c.text);
    EXPECT_EQ(properties["productId"], c.text);
    EXPECT_EQ(properties["incidenceAngle"], -12.5);
  }
}

// A name that is not UTF-8 reads with a U+FFFD for each such byte in path and document, in GeoJSON
// and CSV alike, and whole in pathBytes and documentBytes, there only then; in CSV these decode to
// the name's bytes also when the name begins as a formula would.
TEST(CatalogRecord, NamesThatAreNotUtf8) {
  CatalogRecord record;
  record.path = "order/bad\xff/IMG_R1C1.JP2";
  record.document = "order/bad\xff/DIM 100%.XML";
  const Json properties = CatalogFeature(record)["properties"];
  EXPECT_EQ(properties["pathBytes"], "order/bad%FF/IMG_R1C1.JP2");
  EXPECT_EQ(properties["documentBytes"], "order/bad%FF/DIM%20100%25.XML");
  const std::string line = CatalogCsvLine(record);
  EXPECT_TRUE(line.starts_with("order/bad\xEF\xBF\xBD/IMG_R1C1.JP2,order/bad\xEF\xBF\xBD/DIM 100%.XML,")) << line;
  EXPECT_TRUE(line.ends_with(",\"\",,order/bad%FF/IMG_R1C1.JP2,order/bad%FF/DIM%20100%25.XML\n")) << line;
  const std::string header = CatalogCsvHeader();
  EXPECT_TRUE(header.ends_with(",WKT,footprintError,pathBytes,documentBytes\n")) << header;

  // A name that begins as a formula: its text cell with a quote, its bytes still its bytes.
  record.path = "=HYPERLINK(\"x\")\xff";
  record.document.clear();
  EXPECT_EQ(CatalogFeature(record)["properties"]["pathBytes"], "=HYPERLINK(\"x\")%FF");
  EXPECT_TRUE(CatalogCsvLine(record).starts_with("\"'=HYPERLINK(\"\"x\"\")\xEF\xBF\xBD\",,")) << CatalogCsvLine(record);
  EXPECT_TRUE(CatalogCsvLine(record).ends_with(",\"%3DHYPERLINK(\"\"x\"\")%FF\",\n")) << CatalogCsvLine(record);

  record.path = "order/good/IMG_R1C1.JP2";
  record.document = "order/good/DIM.XML";
  EXPECT_FALSE(CatalogFeature(record)["properties"].contains("pathBytes"));
  EXPECT_FALSE(CatalogFeature(record)["properties"].contains("documentBytes"));
  EXPECT_TRUE(CatalogCsvLine(record).ends_with(",\"\",,,\n")) << CatalogCsvLine(record);
}

}  // namespace
