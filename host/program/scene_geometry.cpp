#include "host/program/scene_geometry.h"

#include <pugixml.hpp>

#include <cmath>
#include <string_view>

#include "host/program/archive_reader.h"
#include "host/program/delivery_kind.h"
#include "host/program/number_text.h"

namespace fs = std::filesystem;

namespace {

// The text of a vertex's child as a number; nothing when absent or no number.
std::optional<double> ChildNumber(const pugi::xml_node& node, const char* name) {
  const pugi::xml_node child = node.child(name);
  if (!child) return std::nullopt;
  return ParseNumber(child.text().get());
}

// The frame vertices' H values, by position, from the document's Dataset_Extent.
std::vector<DocumentVertex> DocumentVertices(const fs::path& document) {
  std::vector<DocumentVertex> vertices;
  pugi::xml_document xml;
  if (document.empty() || !xml.load_file(document.c_str())) return vertices;
  const pugi::xml_node extent = xml.document_element().child("Dataset_Content").child("Dataset_Extent");
  for (const pugi::xml_node& vertex : extent.children("Vertex")) {
    const auto row = ChildNumber(vertex, "ROW"), col = ChildNumber(vertex, "COL");
    const auto lon = ChildNumber(vertex, "LON"), lat = ChildNumber(vertex, "LAT");
    vertices.push_back(
        {row.value_or(NAN), col.value_or(NAN), lon.value_or(NAN), lat.value_or(NAN), ChildNumber(vertex, "H")});
  }
  return vertices;
}

}  // namespace

std::optional<fs::path> RpcModelOfScene(const fs::path& document) {
  std::error_code error;
  const fs::path folder = document.parent_path();
  pugi::xml_document xml;
  if (xml.load_file(ReadableCopyOf(document).c_str())) {
    const pugi::xml_node root = xml.document_element();
    // The geoposition models first, then any component of the dataset named RPC_....
    for (const pugi::xpath_node& found :
         root.select_nodes("Geometric_Data/Geoposition_Models/Rational_Function_Model/Component/COMPONENT_PATH | "
                           "Geoposition/Geoposition_Models/Rational_Function_Model/Component/COMPONENT_PATH | "
                           "Dataset_Content/Dataset_Components/Component/COMPONENT_PATH")) {
      const std::string href = found.node().attribute("href").value();
      const fs::path rpc = folder / href;
      if (UpperAscii(rpc.filename().string()).starts_with("RPC_") && fs::is_regular_file(ReadableCopyOf(rpc), error))
        return rpc;
    }
  }
  std::string name = document.filename().string();
  const size_t word = name.find("DIM_");
  if (word == std::string::npos) return std::nullopt;
  name.replace(word, 4, "RPC_");
  const fs::path rpc = folder / name;
  if (fs::is_regular_file(ReadableCopyOf(rpc), error)) return rpc;
  return std::nullopt;
}

SceneGeometry MakeSceneGeometry(const SceneRoad& road, const fs::path& document) {
  SceneGeometry scene;
  scene.model = geometry::MakeSensorModel(*road.Parameters());
  const DimData* tree = road.MetaData() != nullptr ? road.MetaData()->dimData : nullptr;
  if (tree != nullptr && tree->rasterCS != nullptr) scene.pixelOrigin = tree->rasterCS->pixelOrigin;
  const DimFrameVertices* footprint =
      tree != nullptr && tree->frameVertices != nullptr ? *tree->frameVertices : nullptr;
  const std::vector<DocumentVertex> inDocument = DocumentVertices(ReadableCopyOf(document));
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
  if (!document.empty()) scene.rpcModel = RpcModelOfScene(document);
  scene.document = document;
  return scene;
}
