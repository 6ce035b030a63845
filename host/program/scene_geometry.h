// What the geometry commands know of one scene: the record's sensor model, the document's pixel
// numbering, its frame vertices (with the height each has in the document, if any) and the RPC
// model the delivery holds for it.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
#define PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"

// A frame vertex as the document gives it: ROW/COL in its own numbering, LON/LAT, and H when given.
struct DocumentVertex {
  double row, col, lon, lat;
  std::optional<double> height;
};

struct SceneGeometry {
  geometry::SensorModel model;
  int pixelOrigin = 0;  // the document's ROW/COL of the record's row 0, col 0
  std::vector<DocumentVertex> vertices;
  std::optional<std::filesystem::path> rpcModel;  // the RPC_*.XML of the scene, when the delivery holds it
  std::filesystem::path document;                 // its DIMAP document as shown (empty when unknown)
};

// In: a road that got to its generic parameters; the scene's DIMAP document (empty when unknown).
// Out: the scene's geometry: vertices from the tree, their heights H read from the document.
// Throws geometry::GeometryError when the record makes no model.
SceneGeometry MakeSceneGeometry(const SceneRoad& road, const std::filesystem::path& document);

// In: a scene's DIMAP document. Out: its RPC model: the RPC document its Geoposition_Models (or its
// components) name, else RPC_... beside it with the name of DIM_...; nothing when neither is a file.
std::optional<std::filesystem::path> RpcModelOfScene(const std::filesystem::path& document);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
