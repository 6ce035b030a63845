// What the geometry commands know of one scene: the record's sensor model (with atmospheric
// refraction or without, as the document or the user says), the document's pixel numbering, its
// frame vertices (with the height each has in the document, if any), the RPC model the delivery
// holds for it, and what names the scene to a refinement file.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
#define PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/delivery.h"
#include "host/program/document_fields.h"
#include "host/program/tile_layout.h"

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

// The times of one list of a scene's tree as the record's rows (0-based: row r is seen at r x the
// line period from the reference time).
struct ListRows {
  int32_t count = 0;               // its entries
  double first = 0.0, last = 0.0;  // the rows of its earliest and latest times
  double step = 0.0;               // its mean sample step, in rows (0 for one entry)
};

// Which rows of a scene its ephemeris and attitude lists cover. Beyond a list's times the record's
// samples are Lagrange extrapolations of it: one of its own sample steps beyond its ends they still
// hold to centimetres (on the real documents here, each list's last entry extrapolated from the
// ones before it misses by 3-8 cm, and by 2.5e-8 to 9e-8 rad, 2-6 cm on the ground), far beyond
// they run away (the last sample of the real Pleiades Neo scenes, whose lists stop some 700 rows
// into 33,000, lies 2.6e12 and 5.3e12 m from the Earth's centre). So a list covers its times and
// one of its sample steps beyond each end (real Pleiades Neo lists may start up to a step after
// the first line: the real ephemeris 0.65 of one), an attitude given by polynomials covers any
// time, and a scene is covered when both lists cover every line of it, from the first's outer edge
// to the last's (rows -0.5 to rows - 0.5).
struct SceneCoverage {
  int32_t rows = 0;         // the scene's lines
  int32_t pixelOrigin = 0;  // the document's ROW of the record's row 0
  ListRows ephemeris;
  std::optional<ListRows> attitude;  // nothing: quaternion polynomials
  double first = 0.0, last = 0.0;    // the rows both lists cover, a step beyond each list's ends included

  bool Covers() const { return first <= -0.5 && last >= rows - 0.5; }
  // What the lists cover, in the document's ROW numbering (whole rows, inside what they cover):
  // "ephemeris list rows 67 to 767, attitude list rows -33 to 667; with a sample step beyond each
  // list's ends, rows -33 to 767 of the scene's 1 to 33085".
  std::string Text() const;
};

// In: a scene's tree (null allowed). Out: what its lists cover; nothing when it has no ephemeris
// with a finite time, no attitude, no line period or no rows.
std::optional<SceneCoverage> CoverageOf(const DimData* tree);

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
  TileLayout tiles;  // where each image file its document names lies in the scene, as GDAL places it
  // What its lists cover (the model's covered rows are these); nothing when the tree does not say.
  std::optional<SceneCoverage> coverage;
};

// In: a road that got to its generic parameters; the scene's DIMAP document (empty when unknown);
// whether the model applies refraction. Out: the scene's geometry: vertices and coverage from the
// tree (the model refuses rows beyond what the lists cover), their heights H and the refraction
// settings read from the document, its RPC model, its identity. Throws geometry::GeometryError when
// the record makes no model.
SceneGeometry MakeSceneGeometry(const SceneRoad& road, const DeliveryFile& document,
                                RefractionChoice refraction = RefractionChoice::kAuto);

#endif  // PLEIADES_HOST_PROGRAM_SCENE_GEOMETRY_H
