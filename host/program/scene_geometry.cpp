#include "host/program/scene_geometry.h"

#include <sys/stat.h>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/program/delivery_kind.h"
#include "host/program/document_fields.h"
#include "host/program/named_files.h"
#include "host/program/number_text.h"
#include "host/program/user_file.h"

namespace fs = std::filesystem;

namespace {

// The text of a vertex's child as a number; nothing when absent or no number.
std::optional<double> ChildNumber(const pugi::xml_node& node, const char* name) {
  const pugi::xml_node child = node.child(name);
  if (!child) return std::nullopt;
  return ParseNumber(child.text().get());
}

// What the geometry takes of the document itself.
struct DocumentGeometry {
  std::vector<DocumentVertex> vertices;  // the frame vertices with their H values, by position
  DocumentFields fields;
};

// The frame vertices from the document's Dataset_Extent, and its fields.
DocumentGeometry ReadDocumentGeometry(const pugi::xml_document& xml) {
  DocumentGeometry read;
  const pugi::xml_node extent = xml.document_element().child("Dataset_Content").child("Dataset_Extent");
  for (const pugi::xml_node& vertex : extent.children("Vertex")) {
    const auto row = ChildNumber(vertex, "ROW"), col = ChildNumber(vertex, "COL");
    const auto lon = ChildNumber(vertex, "LON"), lat = ChildNumber(vertex, "LAT");
    read.vertices.push_back(
        {row.value_or(NAN), col.value_or(NAN), lon.value_or(NAN), lat.value_or(NAN), ChildNumber(vertex, "H")});
  }
  read.fields = ReadDocumentFields(xml.document_element());
  return read;
}

// True when something is at the path (of an archive's member, its extracted copy). What it is, the
// comparison finds out when it opens it as it opens every file: a FIFO or a folder there is an RPC
// model that cannot be read, not one that is absent.
bool SomethingAt(const DeliveryFile& file) {
  const fs::path readable = file.Readable();
  struct stat status {};
  return !readable.empty() && stat(readable.c_str(), &status) == 0;
}

// In: a scene's DIMAP document, parsed (empty when it could not be read). Out: its RPC model: the RPC
// document its Geoposition_Models (or its components) name, else RPC_... beside it with the name of
// DIM_...; nothing when neither is there. A name the document writes is taken as its named files are:
// an absolute one, or one whose ".." leads out of its folder, is never looked at.
std::optional<DeliveryFile> RpcModelOfScene(const pugi::xml_document& xml, const DeliveryFile& document) {
  // The geoposition models first, then any component of the dataset named RPC_....
  for (const pugi::xpath_node& found : xml.document_element().select_nodes(
           "Geometric_Data/Geoposition_Models/Rational_Function_Model/Component/COMPONENT_PATH | "
           "Geoposition/Geoposition_Models/Rational_Function_Model/Component/COMPONENT_PATH | "
           "Dataset_Content/Dataset_Components/Component/COMPONENT_PATH")) {
    const NamedPath named = NamedPathOf(document, found.node().attribute("href").value());
    if (!named.refused.empty()) continue;
    if (UpperAscii(named.path.filename().string()).starts_with("RPC_") && SomethingAt(named.file)) return named.file;
  }
  std::string name = document.Shown().filename().string();
  const size_t word = name.find("DIM_");
  if (word == std::string::npos) return std::nullopt;
  name.replace(word, 4, "RPC_");
  const DeliveryFile rpc = document.Beside(name);
  if (SomethingAt(rpc)) return rpc;
  return std::nullopt;
}

// In: the times of a list's entries (seconds from the reference time), the line period. Out: their
// rows; nothing when no time is finite.
template <class Entry>
std::optional<ListRows> RowsOfTimes(const Entry* entries, int32_t count, double linePeriod) {
  if (entries == nullptr || count <= 0) return std::nullopt;
  ListRows rows;
  rows.first = INFINITY;
  rows.last = -INFINITY;
  for (int32_t i = 0; i < count; ++i) {
    const double time = entries[i].relTime;
    if (!std::isfinite(time)) continue;
    ++rows.count;
    rows.first = std::min(rows.first, time / linePeriod);
    rows.last = std::max(rows.last, time / linePeriod);
  }
  if (rows.count == 0) return std::nullopt;
  rows.step = rows.count > 1 ? (rows.last - rows.first) / (rows.count - 1) : 0.0;
  return rows;
}

// Whole rows inside a span of the record's rows, in the document's numbering: "67 to 767".
std::string RowsText(double first, double last, int32_t origin) {
  // + 0.0: a row of -0.3 rounds up to 0, not -0.
  return FixedText(std::ceil(first + origin) + 0.0, 0) + " to " + FixedText(std::floor(last + origin) + 0.0, 0);
}

}  // namespace

std::string SceneCoverage::Text() const {
  const auto listText = [this](const ListRows& list) {
    return "list rows " + RowsText(list.first, list.last, pixelOrigin);
  };
  return "ephemeris " + listText(ephemeris) + ", attitude " +
         (attitude ? listText(*attitude) : std::string("polynomials (any row)")) + "; with a sample step beyond " +
         (attitude ? "each list's ends" : "the list's ends") + ", rows " + RowsText(first, last, pixelOrigin) +
         " of the scene's " + RowsText(0, rows - 1, pixelOrigin);
}

std::optional<SceneCoverage> CoverageOf(const DimData* tree) {
  if (tree == nullptr || tree->geometry == nullptr || tree->geometry->sensorModel == nullptr ||
      tree->geometry->sensorModel->timeStamp == nullptr || tree->rasterDimensions == nullptr) {
    return std::nullopt;
  }
  const DimGeometry& geometry = *tree->geometry;
  const double linePeriod = geometry.sensorModel->timeStamp->linePeriod;
  const double rows = tree->rasterDimensions->nRows;
  const DimAttitudes* attitudes = geometry.attitudes != nullptr ? *geometry.attitudes : nullptr;
  if (!(linePeriod > 0.0) || !std::isfinite(linePeriod) || !(rows >= 1.0 && rows <= INT32_MAX) ||
      geometry.ephemeris == nullptr || geometry.ephemeris->points == nullptr || attitudes == nullptr) {
    return std::nullopt;
  }
  const DimEphemerisPoints& points = *geometry.ephemeris->points;
  std::optional<ListRows> ephemeris = RowsOfTimes(points.points, points.count, linePeriod);
  if (!ephemeris) return std::nullopt;
  SceneCoverage coverage;
  coverage.rows = static_cast<int32_t>(rows);
  coverage.pixelOrigin = tree->rasterCS != nullptr ? tree->rasterCS->pixelOrigin : 0;
  coverage.ephemeris = *ephemeris;
  coverage.first = ephemeris->first - ephemeris->step;
  coverage.last = ephemeris->last + ephemeris->step;
  if (attitudes->polynomials == nullptr) {
    const DimQuaternionList* list = attitudes->list;
    coverage.attitude = list != nullptr ? RowsOfTimes(list->items, list->count, linePeriod) : std::nullopt;
    // Neither polynomials nor a listed time: no attitude to say anything of (nor a record made).
    if (!coverage.attitude) return std::nullopt;
    coverage.first = std::max(coverage.first, coverage.attitude->first - coverage.attitude->step);
    coverage.last = std::min(coverage.last, coverage.attitude->last + coverage.attitude->step);
  }
  return coverage;
}

bool AppliesRefraction(RefractionChoice choice, const DocumentFields& fields) {
  switch (choice) {
    case RefractionChoice::kOn:
      return true;
    case RefractionChoice::kOff:
      return false;
    case RefractionChoice::kAuto:
      break;
  }
  return fields.refractionRpc.value_or(fields.refraction.value_or(false));
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("cannot compute a SHA-256 digest");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

SceneGeometry MakeSceneGeometry(const SceneRoad& road, const DeliveryFile& document, RefractionChoice refraction) {
  SceneGeometry scene;
  scene.model = geometry::MakeSensorModel(*road.Parameters());
  const DimData* tree = road.MetaData() != nullptr ? road.MetaData()->dimData : nullptr;
  scene.coverage = CoverageOf(tree);
  if (scene.coverage) {
    const SceneCoverage& c = *scene.coverage;
    scene.model.coveredRows = geometry::SensorModel::CoveredRows{
        c.first, c.last, c.pixelOrigin,
        "the rows the scene's ephemeris and attitude lists cover (" + RowsText(c.first, c.last, c.pixelOrigin) +
            ", a sample step beyond each list's ends included)"};
  }
  if (tree != nullptr && tree->rasterCS != nullptr) scene.pixelOrigin = tree->rasterCS->pixelOrigin;
  const DimFrameVertices* footprint =
      tree != nullptr && tree->frameVertices != nullptr ? *tree->frameVertices : nullptr;
  // The document is read once, through the one safe open (of an archive's member, its extracted
  // copy), for its vertices' H, the RPC model it names and its identity. One that cannot be read or
  // parsed gives none: the vertices' heights are fitted, an RPC model is looked for beside it by name,
  // and no refinement file can name the scene.
  pugi::xml_document xml;
  std::string digest;  // of the document's bytes, when they parse
  if (!document.Empty()) {
    try {
      const std::string bytes = ReadUserFile(document.Readable());
      if (!xml.load_buffer(bytes.data(), bytes.size())) {
        xml.reset();
      } else {
        digest = Sha256Hex(bytes);
      }
    } catch (const UnreadableFile&) {
      // as said above: no H, no named RPC model
    }
  }
  DocumentGeometry read = ReadDocumentGeometry(xml);
  scene.tiles = TileLayoutOf(xml.document_element());
  const std::vector<DocumentVertex>& inDocument = read.vertices;
  scene.fields = std::move(read.fields);
  scene.model.refraction = AppliesRefraction(refraction, scene.fields);
  if (!digest.empty()) scene.identity = {scene.fields.productId.value_or(""), std::move(digest)};
  if (footprint != nullptr && footprint->vertices != nullptr) {
    for (int32_t i = 0; i < footprint->count; ++i) {
      const DimFrameVertex& v = footprint->vertices[i];
      DocumentVertex vertex{v.row, v.col, v.lon, v.lat, std::nullopt};
      // The tree keeps no H: the document's vertex at the same place gives it.
      if (static_cast<size_t>(i) < inDocument.size() && inDocument[i].row == v.row && inDocument[i].col == v.col) {
        vertex.height = inDocument[i].height;
      }
      scene.vertices.push_back(vertex);
    }
  }
  if (!document.Empty()) scene.rpcModel = RpcModelOfScene(xml, document);
  scene.document = document;
  return scene;
}
