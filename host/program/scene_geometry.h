// What the geometry commands know of one scene: the record's sensor model (with atmospheric
// refraction or without, as the document or the user says), the document's pixel numbering, its
// frame vertices (with the height each has in the document, if any), the RPC model the delivery
// holds for it, and what names the scene to a refinement file.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
#define PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/delivery.h"
#include "host/program/document_fields.h"

// A frame vertex as the document gives it: ROW/COL in its own numbering, LON/LAT, and H when given.
struct DocumentVertex {
  double row, col, lon, lat;
  std::optional<double> height;
};

// Whether a scene's model applies atmospheric refraction (geometry/sensor_model.h): as its document
// says (auto), or always (on) or never (off), whatever it says.
enum class RefractionChoice { kAuto, kOn, kOff };

// In: the choice, what the scene's document says. Result: whether its model applies refraction.
// auto: on when the document says ATMOSPHERIC_REFRACTION_SETTING_RPC true (its RPC model was fitted
// with refraction), or, saying nothing of the RPC model, ATMOSPHERIC_REFRACTION_SETTING true (its
// products were made with it); off when it says false, or nothing. The PNEO documents say true, the
// PHR documents nothing.
bool AppliesRefraction(RefractionChoice choice, const DocumentFields& fields);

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
  geometry::SensorModel model;  // its refraction as MakeSceneGeometry's choice decided
  int pixelOrigin = 0;          // the document's ROW/COL of the record's row 0, col 0
  std::vector<DocumentVertex> vertices;
  // The RPC_*.XML of the scene, when the delivery holds one: the RPC document its Geoposition_Models
  // (or its components) name inside its folder, else RPC_... beside it with the name of DIM_....
  std::optional<DeliveryFile> rpcModel;
  DocumentFields fields;  // what the document says of itself (its refraction settings)
  DeliveryFile document;  // its DIMAP document as shown (none when unknown)
  SceneIdentity identity;
};

// In: a road that got to its generic parameters; the scene's DIMAP document (empty when unknown);
// whether the model applies refraction. Out: the scene's geometry: vertices from the tree, their
// heights H and the refraction settings read from the document, its RPC model, its identity.
// Throws geometry::GeometryError when the record makes no model.
SceneGeometry MakeSceneGeometry(const SceneRoad& road, const DeliveryFile& document,
                                RefractionChoice refraction = RefractionChoice::kAuto);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
