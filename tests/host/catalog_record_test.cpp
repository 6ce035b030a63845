// A catalog record's forms on hand-made footprints and texts: every polygon one closed,
// counter-clockwise outer ring of the footprint's vertices, whatever their order; a footprint
// across the antimeridian cut in two there; no geometry without three finite vertices; CSV fields
// quoted where they must be, the WKT always.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "host/program/catalog_record.h"

namespace {

using Json = nlohmann::ordered_json;

std::vector<LonLat> Reversed(std::vector<LonLat> ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

TEST(CatalogRecord, FootprintPolygons) {
  const std::vector<LonLat> clockwise = {{84.230, 28.415}, {84.278, 28.416}, {84.274, 28.305}, {84.226, 28.305}};
  const std::vector<LonLat> across = {{179.98, -16.60}, {-179.95, -16.61}, {-179.96, -16.70}, {179.97, -16.69}};
  const double nan = std::nan("");
  const struct {
    const char* name;
    std::vector<LonLat> vertices;
    size_t polygons;
  } cases[] = {
      {"clockwise, as Pleiades documents list them", clockwise, 1},
      {"counter-clockwise", Reversed(clockwise), 1},
      {"closed already", {clockwise[0], clockwise[1], clockwise[2], clockwise[3], clockwise[0]}, 1},
      {"across the antimeridian", across, 2},
      {"across the antimeridian, the other way round", Reversed(across), 2},
      {"two vertices", {clockwise[0], clockwise[1]}, 0},
      {"a vertex that is not a number", {clockwise[0], {nan, 28.3}, clockwise[2]}, 0},
      {"all on one line", {{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}, 0},
      {"none", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<LonLat>> polygons = FootprintPolygons(c.vertices);
    ASSERT_EQ(polygons.size(), c.polygons);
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
    if (c.polygons == 0) continue;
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
  EXPECT_TRUE(noGeometry.ends_with(",\"\"\n")) << noGeometry;
  // As many fields as the header has columns: 18 fields before the WKT.
  const std::string header = CatalogCsvHeader();
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 18);

  record.footprint = {{1.0, 1.0}, {1.0, 2.0}, {2.0, 2.0}, {2.0, 1.0}};
  const Json polygon = CatalogFeature(record)["geometry"];
  EXPECT_EQ(polygon["type"], "Polygon");
  EXPECT_EQ(polygon["coordinates"], Json::parse("[[[1,1],[2,1],[2,2],[1,2],[1,1]]]"));
  EXPECT_TRUE(CatalogCsvLine(record).ends_with(",\"POLYGON ((1 1, 2 1, 2 2, 1 2, 1 1))\"\n"));

  record.footprint = {{179.5, 1.0}, {179.5, 2.0}, {-179.5, 2.0}, {-179.5, 1.0}};
  const Json multi = CatalogFeature(record)["geometry"];
  EXPECT_EQ(multi["type"], "MultiPolygon");
  EXPECT_EQ(multi["coordinates"], Json::parse("[[[[179.5,1],[180,1],[180,2],[179.5,2],[179.5,1]]],"
                                              "[[[-180,1],[-179.5,1],[-179.5,2],[-180,2],[-180,1]]]]"));
  EXPECT_TRUE(
      CatalogCsvLine(record).ends_with(",\"MULTIPOLYGON (((179.5 1, 180 1, 180 2, 179.5 2, 179.5 1)), "
                                       "((-180 1, -179.5 1, -179.5 2, -180 2, -180 1)))\"\n"))
      << CatalogCsvLine(record);
}

}  // namespace
