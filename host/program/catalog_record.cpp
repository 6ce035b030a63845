/*
 * Turns the record of one scene into the forms a catalog is written in: JSON members, a GeoJSON
 * feature, a CSV line with WKT, and lines of a summary. TakeTreeFields fills a record from the
 * plug-in's tree; the functions that write the forms read it and change nothing in it. The feature
 * and the CSV line share PropertiesOf for their values and FootprintPolygons for their shape, so
 * both show the same scene alike. CSV header and line are matched by position alone:
 * CatalogFieldNames and CatalogFieldsJson must keep the same order.
 */
#include "host/program/catalog_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "host/program/json_values.h"
#include "host/program/number_text.h"
#include "host/program/shown_names.h"

using Json = nlohmann::ordered_json;

namespace {

Json OptionalJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }
Json OptionalJson(const std::optional<double>& value) { return value ? NumberJson(*value) : Json(nullptr); }

// The shortest text that reads back as the same number.
std::string ExactText(double value) {
  // The shortest form of a double takes far fewer than 64 characters, so the empty text for an
  // error is a fallback.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A CSV field as RFC 4180 has it: quoted when it holds a comma, a quote or a line break, or when
// asked; a quote inside doubled.
std::string CsvField(const std::string& text, bool quoted = false) {
  quoted = quoted || text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quoted) return text;
  std::string field = "\"";
  // Both branches are made std::string so that the conditional has one type; a quote becomes two,
  // any other character stays as it is.
  for (const char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + '"';
}

// Null and an empty string both give an empty field. Floating-point numbers go through ExactText,
// and what is neither null, text nor floating point is written as its JSON dump.
std::string CsvValue(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return CsvField(value.get<std::string>());
  if (value.is_number_float()) return ExactText(value.get<double>());
  return CsvField(value.dump());
}

// Writes the vertices as they come, longitude before latitude, and does not close the ring: the
// caller passes one already closed.
std::string WktRing(const std::vector<LonLat>& ring) {
  std::string text = "(";
  for (size_t i = 0; i < ring.size(); ++i) {
    text += (i == 0 ? "" : ", ") + ExactText(ring[i][0]) + " " + ExactText(ring[i][1]);
  }
  return text + ")";
}

// Each polygon is a list of rings with a single outer one, hence the nested brackets: one polygon
// gives "POLYGON ((...))", two give "MULTIPOLYGON (((...)), ((...)))".
std::string WktOf(const std::vector<std::vector<LonLat>>& polygons) {
  if (polygons.empty()) return "";
  if (polygons.size() == 1) return "POLYGON (" + WktRing(polygons.front()) + ")";
  std::string text = "MULTIPOLYGON (";
  for (size_t i = 0; i < polygons.size(); ++i) text += (i == 0 ? "(" : ", (") + WktRing(polygons[i]) + ")";
  return text + ")";
}

Json RingJson(const std::vector<LonLat>& ring) {
  Json coordinates = Json::array();
  for (const LonLat& v : ring) coordinates.push_back({v[0], v[1]});
  // The outer array is the polygon's list of rings, which GeoJSON requires even for a single ring.
  return Json::array({coordinates});
}

// In: an open ring, a longitude, which side to keep. Out: the part of the ring on that side of the
// meridian (Sutherland-Hodgman), open, in the ring's own turn.
std::vector<LonLat> ClippedAt(const std::vector<LonLat>& ring, double lon, bool west) {
  // The meridian belongs to both sides, so a vertex exactly on it is kept in the western and in
  // the eastern part, and the two share their cut edge.
  auto inside = [&](const LonLat& v) { return west ? v[0] <= lon : v[0] >= lon; };
  std::vector<LonLat> kept;
  for (size_t i = 0; i < ring.size(); ++i) {
    const LonLat& a = ring[i];
    const LonLat& b = ring[(i + 1) % ring.size()];
    if (inside(a)) kept.push_back(a);
    // An end lying on the meridian is already kept as a vertex; computing a crossing there would
    // add it twice. The two ends being on different sides also keeps the divisor below from being
    // zero.
    if (inside(a) != inside(b) && a[0] != lon && b[0] != lon) {
      // For a side from (179, 10) to (181, 20) cut at 180, t is 0.5 and the point added is (180,
      // 15).
      const double t = (lon - a[0]) / (b[0] - a[0]);
      kept.push_back({lon, a[1] + t * (b[1] - a[1])});
    }
  }
  return kept;
}

// In: an open ring. Out: the ring closed, or nothing when it encloses no area.
std::optional<std::vector<LonLat>> Closed(std::vector<LonLat> ring) {
  // Clipping can leave one or two points, or points all on the meridian, where a ring merely
  // touches it; these are dropped here.
  if (ring.size() < 3 || TwiceSignedArea(ring) == 0.0) return std::nullopt;
  ring.push_back(ring.front());
  return ring;
}

Json PropertiesOf(const CatalogRecord& record) {
  Json properties;
  properties["path"] = record.path.string();
  properties["document"] = record.document.empty() ? Json(nullptr) : Json(record.document.string());
  properties["status"] = SceneStatusName(record.status);
  properties["error"] = record.error.empty() ? Json(nullptr) : Json(record.error);
  // Kept in a named variable because items() refers to the object it walks, which must outlive the
  // loop.
  const Json fields = CatalogFieldsJson(record);
  for (const auto& [name, value] : fields.items()) properties[name] = value;
  return properties;
}

// The label is padded to 18 columns so that the values line up; a longer label is not cut.
void Line(std::ostream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(18) << label << ' ' << value << '\n';
}

std::string Shown(const std::string& text) { return TerminalText(text); }

}  // namespace

// Takes the first scene of the first source and leaves members untouched where the tree has a null
// pointer. Vertices are appended, so the record should arrive with an empty footprint.
void TakeTreeFields(CatalogRecord& record, const DimData* tree) {
  if (tree == nullptr) return;
  const DimSources* sources = tree->sources;
  if (sources != nullptr && sources->count > 0 && sources->items != nullptr &&
      sources->items[0].sceneSource != nullptr) {
    const DimSceneSource& scene = *sources->items[0].sceneSource;
    if (scene.imagingMode != nullptr) record.imagingMode = zktxt::ToUtf8(scene.imagingMode);
    record.incidenceAngle = scene.incidenceAngle;
    record.viewingAngleAcrossTrack = scene.viewingAngleAcrossTrack;
  }
  // frameVertices points to a pointer, and either level may be null.
  const DimFrameVertices* frame = tree->frameVertices != nullptr ? *tree->frameVertices : nullptr;
  if (frame != nullptr && frame->vertices != nullptr) {
    for (int32_t i = 0; i < frame->count; ++i)
      record.footprint.push_back({frame->vertices[i].lon, frame->vertices[i].lat});
  }
}

const std::vector<std::string>& CatalogFieldNames() {
  static const std::vector<std::string> names = {
      "satellite",  "imagingMode",    "acquisitionStart", "acquisitionEnd", "incidenceAngle", "viewingAngleAcrossTrack",
      "sunAzimuth", "sunElevation",   "cloudCoverage",    "gsdAlongTrack",  "gsdAcrossTrack", "productId",
      "jobId",      "processingLevel"};
  return names;
}

Json CatalogFieldsJson(const CatalogRecord& record) {
  const std::optional<DocumentFields>& f = record.fields;
  // Gives null both when no document was read and when the document lacks the member.
  auto text = [&](std::optional<std::string> DocumentFields::*member) {
    return f ? OptionalJson((*f).*member) : Json(nullptr);
  };
  auto number = [&](std::optional<double> DocumentFields::*member) {
    return f ? OptionalJson((*f).*member) : Json(nullptr);
  };
  // The ordered JSON type keeps the order of insertion, so the order of these assignments is the
  // order of the CSV columns.
  Json json;
  json["satellite"] = f ? OptionalJson(f->Satellite()) : Json(nullptr);
  json["imagingMode"] = OptionalJson(record.imagingMode);
  json["acquisitionStart"] = text(&DocumentFields::acquisitionStart);
  json["acquisitionEnd"] = text(&DocumentFields::acquisitionEnd);
  json["incidenceAngle"] = OptionalJson(record.incidenceAngle);
  json["viewingAngleAcrossTrack"] = OptionalJson(record.viewingAngleAcrossTrack);
  json["sunAzimuth"] = number(&DocumentFields::sunAzimuth);
  json["sunElevation"] = number(&DocumentFields::sunElevation);
  json["cloudCoverage"] = number(&DocumentFields::cloudCoverage);
  json["gsdAlongTrack"] = number(&DocumentFields::gsdAlongTrack);
  json["gsdAcrossTrack"] = number(&DocumentFields::gsdAcrossTrack);
  json["productId"] = text(&DocumentFields::productId);
  json["jobId"] = text(&DocumentFields::jobId);
  json["processingLevel"] = text(&DocumentFields::processingLevel);
  return json;
}

double TwiceSignedArea(const std::vector<LonLat>& ring) {
  double twice = 0.0;
  // Written as i + 1 < size because size() - 1 would wrap around for an empty ring.
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    twice += ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1];
  }
  // An open ring still needs its closing side. The open square (0,0), (1,0), (1,1), (0,1) gives 2,
  // twice its area of 1.
  if (!ring.empty() && ring.front() != ring.back()) {
    twice += ring.back()[0] * ring.front()[1] - ring.front()[0] * ring.back()[1];
  }
  return twice;
}

std::vector<std::vector<LonLat>> FootprintPolygons(const std::vector<LonLat>& vertices) {
  std::vector<LonLat> ring = vertices;
  if (std::any_of(ring.begin(), ring.end(),
                  [](const LonLat& v) { return !std::isfinite(v[0]) || !std::isfinite(v[1]); })) {
    return {};
  }
  while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (ring.size() < 3) return {};
  // A side longer than half the world in longitude is a side across the antimeridian: the ring is
  // drawn with eastern longitudes, cut at 180 and its part beyond given back its western ones.
  bool crosses = false;
  // The modulo includes the side from the last vertex back to the first. From 179 to -179 the
  // difference is 358, so that side crosses.
  for (size_t i = 0; i < ring.size(); ++i) {
    crosses = crosses || std::abs(ring[(i + 1) % ring.size()][0] - ring[i][0]) > 180.0;
  }
  if (crosses) {
    // -179 becomes 181, which makes the ring continuous. This must come before the turn is
    // measured, since the area of a ring with mixed longitudes would be meaningless.
    for (LonLat& v : ring) v[0] += v[0] < 0.0 ? 360.0 : 0.0;
  }
  // The first vertex stays first; the others are reversed to make the ring counter-clockwise.
  // Clipping keeps this turn, so the parts need no second test.
  if (TwiceSignedArea(ring) < 0.0) std::reverse(ring.begin() + 1, ring.end());
  std::vector<std::vector<LonLat>> polygons;
  if (!crosses) {
    if (std::optional<std::vector<LonLat>> closed = Closed(ring)) polygons.push_back(std::move(*closed));
    return polygons;
  }
  if (std::optional<std::vector<LonLat>> east = Closed(ClippedAt(ring, 180.0, true))) {
    polygons.push_back(std::move(*east));
  }
  std::vector<LonLat> beyond = ClippedAt(ring, 180.0, false);
  // Moves the part beyond 180 back: 181 becomes -179 and the cut edge lies at -180.
  for (LonLat& v : beyond) v[0] -= 360.0;
  // Either part may be missing. Longitudes 170 and -180 count as crossing, yet nothing but an edge
  // lies beyond 180, so one polygon results.
  if (std::optional<std::vector<LonLat>> west = Closed(std::move(beyond))) polygons.push_back(std::move(*west));
  return polygons;
}

Json CatalogFeature(const CatalogRecord& record) {
  Json feature;
  feature["type"] = "Feature";
  const std::vector<std::vector<LonLat>> polygons = FootprintPolygons(record.footprint);
  if (polygons.empty()) {
    feature["geometry"] = nullptr;
  } else if (polygons.size() == 1) {
    feature["geometry"] = {{"type", "Polygon"}, {"coordinates", RingJson(polygons.front())}};
  } else {
    Json coordinates = Json::array();
    for (const std::vector<LonLat>& polygon : polygons) coordinates.push_back(RingJson(polygon));
    feature["geometry"] = {{"type", "MultiPolygon"}, {"coordinates", coordinates}};
  }
  feature["properties"] = PropertiesOf(record);
  return feature;
}

// The first four names repeat by hand the ones PropertiesOf sets first; a change there must be
// made here too.
std::string CatalogCsvHeader() {
  std::string header = "path,document,status,error";
  for (const std::string& name : CatalogFieldNames()) header += "," + name;
  return header + ",WKT\n";
}

std::string CatalogCsvLine(const CatalogRecord& record) {
  std::string line;
  const Json properties = PropertiesOf(record);
  for (const auto& [name, value] : properties.items()) line += (line.empty() ? "" : ",") + CsvValue(value);
  // Quoting is forced, so a scene without a footprint ends in a pair of quotes rather than in
  // nothing.
  return line + "," + CsvField(WktOf(FootprintPolygons(record.footprint)), true) + "\n";
}

std::string CatalogSummaryLines(const CatalogRecord& record) {
  if (!record.fields) return "";
  const DocumentFields& f = *record.fields;
  std::ostringstream out;
  if (const std::optional<std::string> satellite = f.Satellite()) Line(out, "satellite", Shown(*satellite));
  if (f.acquisitionStart || f.acquisitionEnd) {
    // When one of the two times is known, the line is still written, with "?" for the other.
    Line(out, "acquisition", Shown(f.acquisitionStart.value_or("?")) + " to " + Shown(f.acquisitionEnd.value_or("?")));
  }
  if (f.sunAzimuth || f.sunElevation) {
    Line(out, "sun at centre",
         "azimuth " + (f.sunAzimuth ? FixedText(*f.sunAzimuth, 3) : "?") + " deg, elevation " +
             (f.sunElevation ? FixedText(*f.sunElevation, 3) : "?") + " deg");
  }
  if (f.cloudCoverage) Line(out, "cloud cover", ExactText(*f.cloudCoverage) + " %");
  if (f.gsdAlongTrack || f.gsdAcrossTrack) {
    Line(out, "GSD at centre",
         (f.gsdAlongTrack ? FixedText(*f.gsdAlongTrack, 3) : "?") + " m along track, " +
             (f.gsdAcrossTrack ? FixedText(*f.gsdAcrossTrack, 3) : "?") + " m across track");
  }
  std::string product;
  if (f.productId) product = "product " + Shown(*f.productId);
  // A separator is written only after an earlier part, so a document without a product starts
  // directly with "job ".
  if (f.jobId) product += (product.empty() ? "" : ", ") + std::string("job ") + Shown(*f.jobId);
  if (f.processingLevel) {
    product += (product.empty() ? "" : ", ") + std::string("processing level ") + Shown(*f.processingLevel);
  }
  if (!product.empty()) Line(out, "identifiers", product);
  return out.str();
}
