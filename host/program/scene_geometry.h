// What the geometry commands know of one scene: the record's sensor model, the document's pixel
// numbering, its frame vertices (with the height each has in the document, if any), the RPC model
// the delivery holds for it, and what names the scene to a refinement file.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
#define PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"

// A frame vertex as the document gives it: ROW/COL in its own numbering, LON/LAT, and H when given.
struct DocumentVertex {
  double row, col, lon, lat;
  std::optional<double> height;
};

// What names a scene in a refinement file: its product id (the document's DATASET_NAME) and the
// SHA-256 of its document's bytes, in lower-case hexadecimal; each empty when unknown (no document,
// or one that could not be read).
struct SceneIdentity {
  std::string productId;
  std::string documentSha256;
};

// In: bytes. Out: their SHA-256 (OpenSSL's libcrypto), 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

struct SceneGeometry {
  geometry::SensorModel model;
  int pixelOrigin = 0;  // the document's ROW/COL of the record's row 0, col 0
  std::vector<DocumentVertex> vertices;
  // The RPC_*.XML of the scene, when the delivery holds one: the RPC document its Geoposition_Models
  // (or its components) name inside its folder, else RPC_... beside it with the name of DIM_....
  std::optional<std::filesystem::path> rpcModel;
  std::filesystem::path document;  // the scene's DIMAP document, as the user's names lead to it
  SceneIdentity identity;
};

// In: a road that got to its generic parameters; the scene's DIMAP document (empty when unknown).
// Out: the scene's geometry: vertices from the tree, their heights H read from the document, its RPC
// model, its identity.
// Throws geometry::GeometryError when the record makes no model.
SceneGeometry MakeSceneGeometry(const SceneRoad& road, const std::filesystem::path& document);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
