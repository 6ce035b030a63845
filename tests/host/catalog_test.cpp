// pleiades-host catalog: GDAL reads the GeoJSON and the CSV it writes (ogrinfo, and GDAL's vector API
// for the values), each footprint is a closed outer ring, counter-clockwise in lon/lat, made of the
// document's own vertices (two such, cut at the antimeridian, for a scene across it), and each record's fields are what
// the document holds, read here with XPath apart from the host's reading: on simulated scenes always, on the real
// documents and a delivery of them where they are present. Scenes that did not load still have their record; a
// duplicate has none. Every geometry written is one OGR finds valid, a footprint that could make none is said with its
// reason; names that are not UTF-8 keep their bytes beside them, and no CSV cell reaches a spreadsheet as a formula.
#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "delivery_tree.h"
#include "host_run.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using LonLat = std::array<double, 2>;

const char* const kTextFields[] = {"satellite", "imagingMode",     "acquisitionStart", "acquisitionEnd", "productId",
                                   "jobId",     "processingLevel", "status",           "path",           "document",
                                   "pathBytes", "documentBytes",   "footprintError"};
const char* const kNumberFields[] = {"incidenceAngle", "viewingAngleAcrossTrack", "sunAzimuth",    "sunElevation",
                                     "cloudCoverage",  "gsdAlongTrack",           "gsdAcrossTrack"};

// What a record must say: the document's values, or nothing.
struct Expected {
  std::map<std::string, std::optional<std::string>> texts;
  std::map<std::string, std::optional<double>> numbers;
  std::vector<LonLat> vertices;  // none: no geometry
};

std::optional<std::string> TextAt(const pugi::xml_document& document, const std::string& xpath) {
  const pugi::xpath_node_set nodes = document.select_nodes(xpath.c_str());
  if (nodes.empty()) return std::nullopt;
  const std::string text = pugi::xpath_query(("normalize-space(" + xpath + ")").c_str()).evaluate_string(document);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<double> NumberAt(const pugi::xml_document& document, const std::string& xpath) {
  const std::optional<std::string> text = TextAt(document, xpath);
  if (!text) return std::nullopt;
  return std::stod(*text);
}

// In: a scene's DIMAP document (empty: none), what became of it. Out: what its record must hold.
Expected ExpectedOf(const std::string& path, const fs::path& document, const std::string& status) {
  Expected expected;
  expected.texts["path"] = path;
  expected.texts["status"] = status;
  expected.texts["document"] = document.empty() ? std::nullopt : std::optional<std::string>(document.string());
  for (const char* name : kTextFields) expected.texts.emplace(name, std::nullopt);
  for (const char* name : kNumberFields) expected.numbers.emplace(name, std::nullopt);
  pugi::xml_document xml;
  if (document.empty() || !xml.load_file(document.c_str())) return expected;
  const std::string strip = "/Dimap_Document/Dataset_Sources/Source_Identification[Strip_Source][1]/Strip_Source/";
  const std::optional<std::string> mission = TextAt(xml, strip + "MISSION");
  const std::optional<std::string> index = TextAt(xml, strip + "MISSION_INDEX");
  if (mission || index) expected.texts["satellite"] = mission.value_or("") + index.value_or("");
  const std::string range = "/Dimap_Document/Geometric_Data/Refined_Model/Time/Time_Range/";
  expected.texts["acquisitionStart"] = TextAt(xml, range + "START");
  expected.texts["acquisitionEnd"] = TextAt(xml, range + "END");
  expected.texts["productId"] = TextAt(xml, "/Dimap_Document/Dataset_Identification/DATASET_NAME");
  expected.texts["jobId"] = TextAt(xml, "/Dimap_Document/Product_Information/Delivery_Identification/JOB_ID");
  expected.texts["processingLevel"] =
      TextAt(xml, "/Dimap_Document/Processing_Information/Product_Settings/PROCESSING_LEVEL");
  expected.numbers["cloudCoverage"] = NumberAt(xml, "/Dimap_Document/Dataset_Content/CLOUD_COVERAGE");
  const std::string centre =
      "/Dimap_Document/Geometric_Data/Use_Area/Located_Geometric_Values[normalize-space(LOCATION_TYPE)='Center'][1]/";
  expected.numbers["sunAzimuth"] = NumberAt(xml, centre + "Solar_Incidences/SUN_AZIMUTH");
  expected.numbers["sunElevation"] = NumberAt(xml, centre + "Solar_Incidences/SUN_ELEVATION");
  expected.numbers["gsdAlongTrack"] = NumberAt(xml, centre + "Ground_Sample_Distance/GSD_ALONG_TRACK");
  expected.numbers["gsdAcrossTrack"] = NumberAt(xml, centre + "Ground_Sample_Distance/GSD_ACROSS_TRACK");
  if (status != "loaded") return expected;
  // What the plug-in's tree gives, of a scene that loaded.
  expected.texts["imagingMode"] =
      TextAt(xml, "/Dimap_Document/Processing_Information/Product_Settings/SPECTRAL_PROCESSING");
  expected.numbers["incidenceAngle"] = NumberAt(xml, centre + "Acquisition_Angles/INCIDENCE_ANGLE");
  expected.numbers["viewingAngleAcrossTrack"] = NumberAt(xml, centre + "Acquisition_Angles/VIEWING_ANGLE_ACROSS_TRACK");
  for (const pugi::xpath_node& vertex : xml.select_nodes("/Dimap_Document/Dataset_Content/Dataset_Extent/Vertex")) {
    expected.vertices.push_back(
        {std::stod(vertex.node().child_value("LON")), std::stod(vertex.node().child_value("LAT"))});
  }
  return expected;
}

// One feature as GDAL reads it.
struct ReadFeature {
  std::map<std::string, std::optional<std::string>> texts;
  std::map<std::string, std::optional<double>> numbers;
  std::optional<std::vector<std::vector<LonLat>>> polygons;  // each one's outer ring; nothing without a geometry
  int innerRings = 0;
  bool valid = false;  // the geometry, as OGR's IsValid has it
};

// In: a GeoJSON or CSV file. Out: its features as GDAL's vector API gives them. Empty fields are
// null, dates are kept as written.
std::vector<ReadFeature> ReadWithGdal(const fs::path& file) {
  GDALAllRegister();
  const char* const options[] = {"DATE_AS_STRING=YES", "EMPTY_STRING_AS_NULL=YES", nullptr};
  GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options, nullptr);
  if (dataset == nullptr) throw std::runtime_error("GDAL cannot open " + file.string());
  std::vector<ReadFeature> features;
  OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
  OGR_L_ResetReading(layer);
  while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
    ReadFeature read;
    auto present = [&](const char* name) {
      const int index = OGR_F_GetFieldIndex(feature, name);
      return index >= 0 && OGR_F_IsFieldSetAndNotNull(feature, index) ? index : -1;
    };
    for (const char* name : kTextFields) {
      const int index = present(name);
      read.texts[name] = index < 0 ? std::nullopt : std::optional<std::string>(OGR_F_GetFieldAsString(feature, index));
    }
    for (const char* name : kNumberFields) {
      const int index = present(name);
      read.numbers[name] = index < 0 ? std::nullopt : std::optional<double>(OGR_F_GetFieldAsDouble(feature, index));
    }
    if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
      read.valid = OGR_G_IsValid(geometry) != 0;
      read.polygons.emplace();
      const bool multi = wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbMultiPolygon;
      for (int p = 0; p < (multi ? OGR_G_GetGeometryCount(geometry) : 1); ++p) {
        OGRGeometryH polygon = multi ? OGR_G_GetGeometryRef(geometry, p) : geometry;
        read.innerRings += std::max(OGR_G_GetGeometryCount(polygon) - 1, 0);
        OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, 0);
        std::vector<LonLat>& points = read.polygons->emplace_back();
        for (int i = 0; ring != nullptr && i < OGR_G_GetPointCount(ring); ++i) {
          points.push_back({OGR_G_GetX(ring, i), OGR_G_GetY(ring, i)});
        }
      }
    }
    features.push_back(std::move(read));
    OGR_F_Destroy(feature);
  }
  GDALClose(dataset);
  return features;
}

// Twice the signed area of a closed ring in lon/lat (shoelace), positive when counter-clockwise.
double TwiceSignedArea(const std::vector<LonLat>& ring) {
  double twice = 0.0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) twice += ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1];
  return twice;
}

void ExpectFeatureHolds(const ReadFeature& feature, const Expected& expected, bool acrossTheAntimeridian) {
  for (const auto& [name, value] : expected.texts) EXPECT_EQ(feature.texts.at(name), value) << name;
  for (const auto& [name, value] : expected.numbers) EXPECT_EQ(feature.numbers.at(name), value) << name;
  if (expected.vertices.empty()) {
    EXPECT_FALSE(feature.polygons.has_value()) << "a scene that did not load has no geometry";
    return;
  }
  ASSERT_TRUE(feature.polygons.has_value());
  EXPECT_TRUE(feature.valid);
  // One polygon, or one each side of the antimeridian.
  ASSERT_EQ(feature.polygons->size(), acrossTheAntimeridian ? 2u : 1u);
  EXPECT_EQ(feature.innerRings, 0);
  std::set<LonLat> corners;
  for (const std::vector<LonLat>& ring : *feature.polygons) {
    ASSERT_GE(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back()) << "the ring is closed";
    EXPECT_GT(TwiceSignedArea(ring), 0.0) << "the outer ring is counter-clockwise";
    for (const LonLat& v : ring) {
      EXPECT_LE(std::abs(v[0]), 180.0);
      corners.insert(v);
    }
  }
  if (acrossTheAntimeridian) {
    for (const LonLat& v : expected.vertices) EXPECT_EQ(corners.count(v), 1u) << v[0] << " " << v[1];
    return;
  }
  // The document's vertices, each once, in its order or the reverse (from the same first vertex).
  const std::vector<LonLat>& ring = feature.polygons->front();
  ASSERT_EQ(ring.size(), expected.vertices.size() + 1);
  const std::vector<LonLat> open(ring.begin(), ring.end() - 1);
  std::vector<LonLat> reversed = expected.vertices;
  std::reverse(reversed.begin() + 1, reversed.end());
  EXPECT_TRUE(open == expected.vertices || open == reversed);
}

// The shortest text that reads back as the same number.
std::string NumberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

// In: a folder, the name of a document to make in it; texts to put in the document (each the XPath
// of an element and its new text); its footprint's vertices (lon, lat; none: the sample's). Out: the
// document, the Pleiades sample changed so.
fs::path WriteSampleScene(const TempFolder& folder, const std::string& name,
                          const std::map<std::string, std::string>& texts,
                          const std::optional<std::vector<LonLat>>& vertices = std::nullopt) {
  pugi::xml_document xml;
  if (!xml.load_file(SampleDocument("phr").c_str())) throw std::runtime_error("cannot read the sample");
  for (const auto& [xpath, text] : texts) {
    const pugi::xml_node node = xml.select_node(xpath.c_str()).node();
    if (!node) throw std::runtime_error("no " + xpath + " in the sample");
    node.text().set(text.c_str());
  }
  if (vertices) {
    pugi::xml_node extent = xml.select_node("/Dimap_Document/Dataset_Content/Dataset_Extent").node();
    while (const pugi::xml_node vertex = extent.child("Vertex")) extent.remove_child(vertex);
    const pugi::xml_node centre = extent.child("Center");
    for (const LonLat& v : *vertices) {
      pugi::xml_node vertex = extent.insert_child_before("Vertex", centre);
      vertex.append_child("LON").text().set(NumberText(v[0]).c_str());
      vertex.append_child("LAT").text().set(NumberText(v[1]).c_str());
      vertex.append_child("COL").text().set("1");
      vertex.append_child("ROW").text().set("1");
    }
  }
  std::ostringstream text;
  xml.save(text);
  return folder.Write(name, text.str());
}

// The bytes a pathBytes member stands for: each %XX the byte of those hexadecimal digits.
std::string PercentDecoded(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The features of a catalog file by their path.
std::map<std::string, ReadFeature> FeaturesByPath(const fs::path& file) {
  std::map<std::string, ReadFeature> features;
  for (ReadFeature& feature : ReadWithGdal(file)) {
    const std::string path = feature.texts.at("path").value_or("");
    features.emplace(path, std::move(feature));
  }
  return features;
}

class HostCatalog : public ::testing::Test {
 protected:
  // In: the operands. Runs catalog in both formats, has ogrinfo read each and GDAL's API give its
  // features, and holds every feature, in order, to what its document says (found through the JSON
  // lines of info, which name each scene's document and status).
  void ExpectCatalogHolds(const std::vector<std::string>& operands, size_t scenes) {
    std::vector<std::string> infoArguments = {"info", "--json"};
    infoArguments.insert(infoArguments.end(), operands.begin(), operands.end());
    const HostRun info = RunHost(infoArguments);
    std::vector<Expected> expected;
    for (const Json& line : JsonLines(info.out)) {
      // A catalog lists neither skipped files nor duplicates.
      if (line["status"] == "skipped" || line["status"] == "duplicate") continue;
      const fs::path document = line["document"].is_null() ? fs::path() : fs::path(line["document"].get<std::string>());
      expected.push_back(ExpectedOf(line["path"], document, line["status"]));
    }
    ASSERT_EQ(expected.size(), scenes);
    for (const char* format : {"geojson", "csv"}) {
      SCOPED_TRACE(format);
      std::vector<std::string> arguments = {"catalog", "--format", format};
      arguments.insert(arguments.end(), operands.begin(), operands.end());
      const HostRun run = RunHost(arguments);
      EXPECT_EQ(run.exitStatus, info.exitStatus) << run.err;
      const fs::path file = folder_.Write(std::string("catalog.") + format, run.out);

      const HostRun ogrinfo = RunProgram(PLEIADES_OGRINFO, {"-ro", "-al", "-so", file.string()});
      EXPECT_EQ(ogrinfo.exitStatus, 0) << ogrinfo.err;
      EXPECT_EQ(ogrinfo.err, "");
      EXPECT_NE(ogrinfo.out.find("Feature Count: " + std::to_string(scenes) + "\n"), std::string::npos) << ogrinfo.out;

      const std::vector<ReadFeature> features = ReadWithGdal(file);
      ASSERT_EQ(features.size(), expected.size());
      for (size_t i = 0; i < features.size(); ++i) {
        SCOPED_TRACE(expected[i].texts["path"].value_or(""));
        const std::string path = expected[i].texts["path"].value_or("");
        ExpectFeatureHolds(features[i], expected[i], path.find("ANTIMERIDIAN") != std::string::npos);
      }
    }
  }

  TempFolder folder_;
};

// A document the plug-in takes as valid and cannot load (it holds nothing past its identification),
// and a lone image: each has its record, without geometry.
TEST_F(HostCatalog, SimulatedScenesAndScenesThatFail) {
  const TempFolder simulated;
  for (const char* sensor : {"phr", "pneo"}) {
    const HostRun run =
        RunProgram(PLEIADES_SIMULATOR, {"--sensor", sensor, "--out", (simulated.Path() / sensor).string(), "--name",
                                        std::string("CATALOG_") + sensor, "--roll", "-20"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }
  // Seen from 8 degrees to the left of a track at 179.19 E, the scene lies across the antimeridian.
  const HostRun across =
      RunProgram(PLEIADES_SIMULATOR, {"--sensor", "phr", "--out", (simulated.Path() / "across").string(), "--name",
                                      "ANTIMERIDIAN", "--longitude", "179.19", "--latitude", "-16.6"});
  ASSERT_EQ(across.exitStatus, 0) << across.err;
  simulated.Write("made/DIM_INCOMPLETE.XML",
                  "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_FORMAT>DIMAP"
                  "</METADATA_FORMAT><METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE><METADATA_SUBPROFILE>PRODUCT"
                  "</METADATA_SUBPROFILE></Metadata_Identification><Dataset_Identification><DATASET_NAME>"
                  "DS_INCOMPLETE</DATASET_NAME></Dataset_Identification></Dimap_Document>");
  const TempFolder other;
  const fs::path lonely = other.Write("lonely.tif", "");
  ExpectCatalogHolds({SamplesFolder().string(), simulated.Path().string(), lonely.string(), "/nonexistent/scene.tif"},
                     8);
}

TEST_F(HostCatalog, RealDocumentsAndADeliveryOfThem) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder delivery;
  const DeliveryTree tree = MakeDeliveryTree(delivery, PLEIADES_SIMULATOR);
  const std::vector<fs::path> phr = RealDocuments("phr");
  const std::vector<fs::path> pneo = RealDocuments("pneo");
  ExpectCatalogHolds({(RealDocumentsFolder() / "phr").string(), (RealDocumentsFolder() / "pneo").string()},
                     phr.size() + pneo.size());
  // A tile of a scene the walk of the root found already is that scene again: one record.
  ExpectCatalogHolds({tree.root.string(), tree.tiles.at(tree.loading).front().string()}, tree.scenes.size());
}

// A GeoJSON catalog is one FeatureCollection, also of no scene, and the catalog member of info's
// JSON holds the same fields as the feature's properties.
TEST_F(HostCatalog, FeatureCollectionAndInfoAgree) {
  const HostRun none = RunHost({"catalog", folder_.Path().string()});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(Json::parse(none.out), Json::parse(R"({"type": "FeatureCollection", "features": []})"));

  const HostRun catalog = RunHost({"catalog", SamplesFolder().string()});
  ASSERT_EQ(catalog.exitStatus, 0) << catalog.err;
  const Json collection = Json::parse(catalog.out);
  EXPECT_EQ(collection["type"], "FeatureCollection");
  const HostRun info = RunHost({"info", "--json", SamplesFolder().string()});
  std::vector<Json> scenes;
  for (const Json& line : JsonLines(info.out)) {
    if (line["status"] != "skipped") scenes.push_back(line);
  }
  ASSERT_EQ(collection["features"].size(), scenes.size());
  for (size_t i = 0; i < scenes.size(); ++i) {
    const Json& properties = collection["features"][i]["properties"];
    EXPECT_EQ(properties["path"], scenes[i]["path"]);
    for (const auto& [name, value] : scenes[i]["catalog"].items()) EXPECT_EQ(properties[name], value) << name;
  }
}

// A copy of a product document beside it is not run, and the catalog holds no record of it (nor the
// text that info shows of it): standard error names it and the status is 1, as for check and info.
TEST_F(HostCatalog, ADuplicateHasNoRecordAndIsNamedOnStandardError) {
  const TempFolder delivery;
  const DeliveryTree tree = MakeSimulatedDeliveryTree(delivery, PLEIADES_SIMULATOR, 2);
  const fs::path original = tree.scenes.front();
  const fs::path copy = original.parent_path() / (original.stem().string() + " (1).XML");
  fs::copy_file(original, copy);
  ExpectCatalogHolds({tree.root.string()}, tree.scenes.size());
  for (const char* format : {"geojson", "csv"}) {
    SCOPED_TRACE(format);
    const HostRun run = RunHost({"catalog", "--format", format, tree.root.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(copy.string() + ": a duplicate: it names the same tiles as " + original.filename().string() +
                           "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find(copy.filename().string()), std::string::npos) << run.out;
  }
}

// Vertices that make no polygon a GIS can read are not written: the geometry is null (an empty WKT)
// and footprintError says why, as standard error does, naming the scene. Every geometry written is
// valid for OGR, a footprint across the antimeridian cut in two as before.
TEST_F(HostCatalog, AFootprintThatMakesNoValidPolygonIsNotWrittenAndSaysWhy) {
  const struct {
    const char* name;
    std::vector<LonLat> vertices;
    const char* refusal;  // null: written
  } kCases[] = {
      {"a Pleiades footprint", {{2.447, 43.077}, {2.508, 43.065}, {2.489, 43.013}, {2.428, 43.025}}, nullptr},
      {"across the antimeridian", {{179.98, -16.60}, {-179.95, -16.61}, {-179.96, -16.70}, {179.97, -16.69}}, nullptr},
      {"a latitude of 95", {{2.0, 95.0}, {3.0, 95.0}, {3.0, 94.0}, {2.0, 94.0}}, "latitude outside -90..90"},
      {"a longitude of 500",
       {{500.0, 43.0}, {501.0, 43.0}, {501.0, 42.0}, {500.0, 42.0}},
       "longitude outside -180..180"},
      {"a longitude of 1e308", {{1e308, 43.0}, {2.5, 43.0}, {2.5, 42.0}, {2.4, 42.0}}, "longitude outside -180..180"},
      {"around the north pole",
       {{0.0, 85.0}, {90.0, 85.0}, {180.0, 85.0}, {-90.0, 85.0}},
       "the ring goes around a pole"},
      {"200 degrees wide",
       {{-100.0, 10.0}, {100.0, 10.0}, {100.0, 11.0}, {-100.0, 11.0}},
       "wider than 90 degrees of longitude"},
      {"a bow tie", {{2.0, 43.0}, {3.0, 44.0}, {3.0, 43.0}, {2.0, 44.0}}, "the ring crosses itself"},
  };
  const TempFolder scenes;
  std::map<std::string, const char*> refusals;  // by the scene's path
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const fs::path document =
        WriteSampleScene(scenes, "case" + std::to_string(i) + "/DIM_A.XML", {}, kCases[i].vertices);
    refusals[document.string()] = kCases[i].refusal;
  }
  for (const char* format : {"geojson", "csv"}) {
    SCOPED_TRACE(format);
    const HostRun run = RunHost({"catalog", "--format", format, scenes.Path().string()});
    const fs::path file = folder_.Write(std::string("catalog.") + format, run.out);
    const HostRun ogrinfo = RunProgram(PLEIADES_OGRINFO, {"-ro", "-al", file.string()});
    EXPECT_EQ(ogrinfo.exitStatus, 0) << ogrinfo.err;
    EXPECT_EQ(ogrinfo.err, "");
    const std::map<std::string, ReadFeature> features = FeaturesByPath(file);
    ASSERT_EQ(features.size(), std::size(kCases)) << run.out;
    for (size_t i = 0; i < std::size(kCases); ++i) {
      SCOPED_TRACE(kCases[i].name);
      const std::string path = (scenes.Path() / ("case" + std::to_string(i)) / "DIM_A.XML").string();
      ASSERT_EQ(features.count(path), 1u);
      const ReadFeature& feature = features.at(path);
      const std::string said = path + ": footprint not written: ";
      if (kCases[i].refusal == nullptr) {
        EXPECT_EQ(feature.texts.at("footprintError"), std::nullopt);
        ASSERT_TRUE(feature.polygons.has_value());
        EXPECT_TRUE(feature.valid);
        EXPECT_EQ(feature.polygons->size(), i == 1 ? 2u : 1u);
        EXPECT_EQ(run.err.find(said), std::string::npos) << run.err;
      } else {
        EXPECT_EQ(feature.texts.at("footprintError"), std::optional<std::string>(kCases[i].refusal));
        EXPECT_FALSE(feature.polygons.has_value());
        EXPECT_NE(run.err.find(said + kCases[i].refusal + "\n"), std::string::npos) << run.err;
      }
    }
  }
}

// Two folders whose names differ in a byte that is not UTF-8 read the same in path (U+FFFD for that
// byte), in GeoJSON and in CSV alike, and apart in pathBytes and documentBytes, which give the bytes
// back.
TEST_F(HostCatalog, NamesThatAreNotUtf8KeepTheirBytes) {
  const TempFolder scenes;
  const fs::path documents[] = {WriteSampleScene(scenes, "bad\xff/DIM_A.XML", {}),
                                WriteSampleScene(scenes, "bad\xfe/DIM_A.XML", {})};
  const std::string shown = (scenes.Path() / "bad\xEF\xBF\xBD" / "DIM_A.XML").string();
  for (const char* format : {"geojson", "csv"}) {
    SCOPED_TRACE(format);
    const HostRun run = RunHost({"catalog", "--format", format, scenes.Path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<ReadFeature> features = ReadWithGdal(folder_.Write(std::string("catalog.") + format, run.out));
    ASSERT_EQ(features.size(), 2u);
    std::set<std::string> bytes;
    for (const ReadFeature& feature : features) {
      EXPECT_EQ(feature.texts.at("path"), shown);
      EXPECT_EQ(feature.texts.at("document"), shown);
      ASSERT_TRUE(feature.texts.at("pathBytes").has_value());
      EXPECT_EQ(feature.texts.at("documentBytes"), feature.texts.at("pathBytes"));
      bytes.insert(PercentDecoded(*feature.texts.at("pathBytes")));
    }
    EXPECT_EQ(bytes, (std::set<std::string>{documents[0].string(), documents[1].string()}));
  }
}

// A text cell that begins with = + - or @ reaches a spreadsheet as text: a quote in front of it, in
// CSV only; numbers are never changed, a negative one neither.
TEST_F(HostCatalog, CsvCellsASpreadsheetWouldRunAreText) {
  const TempFolder scenes;
  const std::string centre =
      "/Dimap_Document/Geometric_Data/Use_Area/Located_Geometric_Values[normalize-space(LOCATION_TYPE)='Center']/";
  WriteSampleScene(scenes, "a/DIM_A.XML",
                   {{"/Dimap_Document/Product_Information/Delivery_Identification/JOB_ID", "=HYPERLINK(\"x\")"},
                    {"/Dimap_Document/Dataset_Identification/DATASET_NAME", "+SUM(1)"},
                    {"/Dimap_Document/Processing_Information/Product_Settings/PROCESSING_LEVEL", "-2+3"},
                    {centre + "Solar_Incidences/SUN_AZIMUTH", "-12.5"}});
  WriteSampleScene(scenes, "b/DIM_A.XML",
                   {{"/Dimap_Document/Product_Information/Delivery_Identification/JOB_ID", "@SUM(1)"}});
  std::map<std::string, std::map<std::string, ReadFeature>> read;
  for (const char* format : {"geojson", "csv"}) {
    const HostRun run = RunHost({"catalog", "--format", format, scenes.Path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    read[format] = FeaturesByPath(folder_.Write(std::string("catalog.") + format, run.out));
    if (std::string(format) == "csv") {
      EXPECT_NE(run.out.find(",-12.5,"), std::string::npos) << run.out;
    }
  }
  const std::string a = (scenes.Path() / "a" / "DIM_A.XML").string();
  const std::string b = (scenes.Path() / "b" / "DIM_A.XML").string();
  ASSERT_EQ(read["csv"].count(a), 1u);
  ASSERT_EQ(read["csv"].count(b), 1u);
  const std::map<std::string, std::string> kCells[] = {
      {{"path", a}, {"jobId", "=HYPERLINK(\"x\")"}, {"productId", "+SUM(1)"}, {"processingLevel", "-2+3"}},
      {{"path", b}, {"jobId", "@SUM(1)"}},
  };
  for (const auto& cells : kCells) {
    const std::string& path = cells.at("path");
    SCOPED_TRACE(path);
    for (const auto& [name, text] : cells) {
      if (name == "path") continue;
      EXPECT_EQ(read["geojson"].at(path).texts.at(name), text) << name;
      EXPECT_EQ(read["csv"].at(path).texts.at(name), "'" + text) << name;
    }
  }
  for (const char* format : {"geojson", "csv"}) {
    EXPECT_EQ(read[format].at(a).numbers.at("sunAzimuth"), -12.5) << format;
    EXPECT_EQ(read[format].at(a).texts.at("path"), a) << format;
  }
}

}  // namespace
