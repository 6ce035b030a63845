// One scene as a catalog lists it: where it is, what became of it, what the plug-in's tree says of
// it (imaging mode, incidence and viewing angles, footprint) and what the host read of its document
// itself (document_fields.h); and its forms: members of a JSON object (info's member catalog and
// the properties of a GeoJSON feature), a GeoJSON feature, a CSV line with its footprint as WKT, and
// lines of info's summary.
//
// GeoJSON as RFC 7946 has it: lon/lat order in degrees of WGS 84, the outer ring closed and
// counter-clockwise. A scene without a footprint, or whose vertices make no polygon a GIS can read
// (FootprintShapeOf), has the geometry null (GeoJSON) or an empty WKT field (CSV).
#ifndef PLEIADES_HOST_PROGRAM_CATALOG_RECORD_H
#define PLEIADES_HOST_PROGRAM_CATALOG_RECORD_H

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/program/document_fields.h"
#include "host/program/scene_run.h"
#include "tree/dim_data.h"

using LonLat = std::array<double, 2>;

struct CatalogRecord {
  std::filesystem::path path;      // the operand, or the file a walk found
  std::filesystem::path document;  // the scene's DIMAP document; empty when none is known
  SceneStatus status = SceneStatus::kLoaded;
  std::string error;  // as info's JSON member error; empty when none
  // Of the plug-in's tree, when it loaded one:
  std::optional<std::string> imagingMode;
  std::optional<double> incidenceAngle, viewingAngleAcrossTrack;  // degrees
  std::vector<LonLat> footprint;                                  // the frame vertices, in the document's order
  // Of the document, as the host read it; nothing when it read none.
  std::optional<DocumentFields> fields;
};

// In: a record; the plug-in's tree (null: none). Sets the members the tree gives.
void TakeTreeFields(CatalogRecord& record, const DimData* tree);

// In: a scene's fields: the document's and the plug-in's. Out: the members, in a fixed order,
// null where unknown: satellite, imagingMode, acquisitionStart, acquisitionEnd, incidenceAngle,
// viewingAngleAcrossTrack, sunAzimuth, sunElevation, cloudCoverage, gsdAlongTrack, gsdAcrossTrack,
// productId, jobId, processingLevel.
nlohmann::ordered_json CatalogFieldsJson(const CatalogRecord& record);

// The names of CatalogFieldsJson's members, in their order.
const std::vector<std::string>& CatalogFieldNames();

// A footprint as a catalog writes it: its polygons, or why its vertices make none.
struct FootprintShape {
  std::vector<std::vector<LonLat>> polygons;  // none without vertices or when refused
  // Why the vertices make no valid polygon, a fixed text ("latitude outside -90..90"); null when
  // they make one or there are none.
  const char* refusal = nullptr;
};

// In: a footprint's vertices in lon/lat, WGS 84 degrees. Out: its polygons, each one outer ring,
// closed (the first vertex again at its end) and counter-clockwise: one, or two when the footprint
// crosses the antimeridian (cut there, the eastern part at lon 180 and the western at -180, as RFC
// 7946 asks). Refused, in this order: more than 1000 vertices; a coordinate that is not finite; a
// latitude outside -90..90 or a longitude outside -180..180; fewer than 3 distinct vertices; a ring
// around a pole (its longitudes, each side taken the short way round, turn a whole circle); one
// wider than 90 degrees of longitude (a scene spans a degree or two, and a footprint near half the
// world wide could be read either way round); vertices on one line; a ring that crosses or touches
// itself, or too small to enclose an area in doubles; one whose parts, cut at the antimeridian, are
// no simple rings (it crosses the antimeridian more than once).
FootprintShape FootprintShapeOf(const std::vector<LonLat>& vertices);

// In: a ring, closed or not. Out: twice its signed area in square degrees of lon/lat (shoelace):
// positive when counter-clockwise.
double TwiceSignedArea(const std::vector<LonLat>& ring);

// In: a record. Out: its GeoJSON feature: the geometry a Polygon (a MultiPolygon of the two parts of
// a footprint across the antimeridian, null without a footprint or when it is refused), the
// properties path, pathBytes (only when path is not UTF-8: its bytes percent-encoded), document,
// documentBytes (the same), status, error, footprintError (the refusal, else null), then
// CatalogFieldsJson's members.
nlohmann::ordered_json CatalogFeature(const CatalogRecord& record);

// The CSV header line, and a record's line (each ending in a newline): path, document, status,
// error, CatalogFieldsJson's members, then WKT, the footprint as a WKT POLYGON (MULTIPOLYGON), always
// quoted, then footprintError, pathBytes and documentBytes (empty when the name is UTF-8). Texts are
// as the feature's (a U+FFFD for each byte that is not UTF-8), and a text that a spreadsheet would
// take for a formula (beginning with = + - @, a tab or a carriage return) has a quote ' in front;
// numbers are never changed.
std::string CatalogCsvHeader();
std::string CatalogCsvLine(const CatalogRecord& record);

// In: a record. Out: the lines of info's summary for its document's fields ("  satellite   PHR1B,
// processing level SENSOR\n", ...); only those the document holds.
std::string CatalogSummaryLines(const CatalogRecord& record);

#endif  // PLEIADES_HOST_PROGRAM_CATALOG_RECORD_H
