#include "host/program/catalog_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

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

// The text as the GeoJSON has it: each byte that is not UTF-8 a U+FFFD (pathBytes keeps the bytes).
std::string Utf8Text(const std::string& text) {
  if (IsUtf8(text)) return text;
  return Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

// A text cell a spreadsheet would take for a formula (one that begins with = + - @, a tab or a
// carriage return, as OWASP lists them) with a quote in front, which makes it text there.
std::string SpreadsheetText(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(0, 1, '\'');
  }
  return text;
}

// A percent-encoded name as a CSV cell: a first character that a spreadsheet would take for the
// start of a formula written %XX, so that the cell still decodes to the name's bytes.
std::string PercentEncodedCell(const std::string& encoded) {
  static const std::pair<char, const char*> kFormulaStarts[] = {{'=', "%3D"}, {'+', "%2B"}, {'-', "%2D"}, {'@', "%40"}};
  for (const auto& [start, escaped] : kFormulaStarts) {
    if (!encoded.empty() && encoded.front() == start) return escaped + encoded.substr(1);
  }
  return encoded;
}

// A value's CSV field: a text as the GeoJSON has it, made safe for a spreadsheet; a number as the
// shortest text that reads back as it, never changed.
std::string CsvValue(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return CsvField(SpreadsheetText(Utf8Text(value.get<std::string>())));
  if (value.is_number_float()) return ExactText(value.get<double>());
  return CsvField(value.dump());
}

// The CSV's columns after WKT, added after it so that the columns before keep their places.
bool IsLastCsvColumn(const std::string& name) {
  return name == "footprintError" || name == "pathBytes" || name == "documentBytes";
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

// Past this many vertices a footprint is refused rather than checked side against side.
constexpr size_t kMostFootprintVertices = 1000;
constexpr char kTooManyVertices[] = "more than 1000 vertices";
// The widest footprint written, in degrees of longitude: far from the half world at which the short
// way round between two longitudes stops being the obvious one.
constexpr double kWidestFootprint = 90.0;
constexpr char kTooWide[] = "wider than 90 degrees of longitude";

// The step from one longitude to another the short way round, in (-180, 180].
double LonStep(double from, double to) {
  double step = to - from;
  if (step > 180.0) step -= 360.0;
  if (step <= -180.0) step += 360.0;
  return step;
}

// Which side of the line from a to b the point p lies: 1 to the left, -1 to the right, 0 on it.
int SideOf(const LonLat& a, const LonLat& b, const LonLat& p) {
  const double cross = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
  return (cross > 0.0) - (cross < 0.0);
}

// Whether p, on the line through a and b, lies on the segment between them.
bool WithinSegment(const LonLat& a, const LonLat& b, const LonLat& p) {
  return std::min(a[0], b[0]) <= p[0] && p[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= p[1] &&
         p[1] <= std::max(a[1], b[1]);
}

// Whether the segments ab and cd have a point in common.
bool SegmentsMeet(const LonLat& a, const LonLat& b, const LonLat& c, const LonLat& d) {
  const int abc = SideOf(a, b, c), abd = SideOf(a, b, d), cda = SideOf(c, d, a), cdb = SideOf(c, d, b);
  if (abc * abd < 0 && cda * cdb < 0) return true;
  return (abc == 0 && WithinSegment(a, b, c)) || (abd == 0 && WithinSegment(a, b, d)) ||
         (cda == 0 && WithinSegment(c, d, a)) || (cdb == 0 && WithinSegment(c, d, b));
}

// Whether the side from a to the shared vertex v and the side from v to b fold back on each other.
bool FoldsBack(const LonLat& a, const LonLat& v, const LonLat& b) {
  return SideOf(a, v, b) == 0 && (a[0] - v[0]) * (b[0] - v[0]) + (a[1] - v[1]) * (b[1] - v[1]) > 0.0;
}

// In: an open ring without a vertex twice in a row. Out: whether it is simple: no two of its sides
// meet but neighbours at their shared vertex (as OGR's IsValid asks of a polygon's ring).
bool IsSimpleRing(const std::vector<LonLat>& ring) {
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const LonLat& a = ring[i];
    const LonLat& b = ring[(i + 1) % n];
    for (size_t j = i + 1; j < n; ++j) {
      const LonLat& c = ring[j];
      const LonLat& d = ring[(j + 1) % n];
      if (j == i + 1) {
        if (FoldsBack(a, b, d)) return false;
      } else if (i == 0 && j == n - 1) {
        if (FoldsBack(c, a, b)) return false;
      } else if (SegmentsMeet(a, b, c, d)) {
        return false;
      }
    }
  }
  return true;
}

// In: a footprint's vertices. Out: why they make no simple ring in lon/lat, else null; ring: the
// open ring, without a vertex twice in a row, counter-clockwise, its longitudes east of 180 where
// it crosses the antimeridian (crosses true).
const char* RingOf(const std::vector<LonLat>& vertices, std::vector<LonLat>& ring, bool& crosses) {
  if (vertices.size() > kMostFootprintVertices) return kTooManyVertices;
  for (const LonLat& v : vertices) {
    if (!std::isfinite(v[0]) || !std::isfinite(v[1])) return "a coordinate is not a finite number";
  }
  for (const LonLat& v : vertices) {
    if (v[1] < -90.0 || v[1] > 90.0) return "latitude outside -90..90";
  }
  for (const LonLat& v : vertices) {
    if (v[0] < -180.0 || v[0] > 180.0) return "longitude outside -180..180";
  }
  for (const LonLat& v : vertices) {
    if (ring.empty() || ring.back() != v) ring.push_back(v);
  }
  while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (std::set<LonLat>(ring.begin(), ring.end()).size() < 3) return "fewer than 3 distinct vertices";
  // Each side the short way round: a ring around a pole turns a whole circle of longitude, any
  // other none; how far east and west it reaches so is its width.
  double lon = ring.front()[0], east = lon, west = lon;
  crosses = false;
  for (size_t i = 0; i < ring.size(); ++i) {
    const double from = ring[i][0], to = ring[(i + 1) % ring.size()][0];
    crosses = crosses || std::abs(to - from) > 180.0;
    lon += LonStep(from, to);
    east = std::max(east, lon);
    west = std::min(west, lon);
  }
  if (std::abs(lon - ring.front()[0]) > 180.0) return "the ring goes around a pole";
  if (east - west > kWidestFootprint) return kTooWide;
  // A side longer than half the world in longitude is a side across the antimeridian: the ring is
  // drawn with eastern longitudes, cut at 180 and its part beyond given back its western ones.
  if (crosses) {
    for (LonLat& v : ring) v[0] += v[0] < 0.0 ? 360.0 : 0.0;
  }
  const LonLat& first = ring.front();
  const LonLat& other = ring[1];
  if (std::all_of(ring.begin(), ring.end(), [&](const LonLat& v) { return SideOf(first, other, v) == 0; })) {
    return "the vertices lie on one line";
  }
  if (!IsSimpleRing(ring)) return "the ring crosses itself";
  if (TwiceSignedArea(ring) == 0.0) return "the ring encloses no area";
  if (TwiceSignedArea(ring) < 0.0) std::reverse(ring.begin() + 1, ring.end());
  return nullptr;
}

Json PropertiesOf(const CatalogRecord& record, const FootprintShape& shape) {
  Json properties;
  // A name that is not UTF-8 is readable in path and document (each such byte a U+FFFD), and
  // lossless beside them, percent-encoded, as in info's JSON.
  properties["path"] = record.path.string();
  if (!IsUtf8(record.path.native())) properties["pathBytes"] = PercentEncoded(record.path.native());
  properties["document"] = record.document.empty() ? Json(nullptr) : Json(record.document.string());
  if (!IsUtf8(record.document.native())) properties["documentBytes"] = PercentEncoded(record.document.native());
  properties["status"] = SceneStatusName(record.status);
  properties["error"] = record.error.empty() ? Json(nullptr) : Json(record.error);
  properties["footprintError"] = shape.refusal == nullptr ? Json(nullptr) : Json(shape.refusal);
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

FootprintShape FootprintShapeOf(const std::vector<LonLat>& vertices) {
  FootprintShape shape;
  if (vertices.empty()) return shape;
  std::vector<LonLat> ring;
  bool crosses = false;
  if ((shape.refusal = RingOf(vertices, ring, crosses)) != nullptr) return shape;
  if (!crosses) {
    if (std::optional<std::vector<LonLat>> closed = Closed(ring)) shape.polygons.push_back(std::move(*closed));
    return shape;
  }
  std::vector<LonLat> east = ClippedAt(ring, 180.0, true);
  std::vector<LonLat> beyond = ClippedAt(ring, 180.0, false);
  for (LonLat& v : beyond) v[0] -= 360.0;
  for (std::vector<LonLat>* part : {&east, &beyond}) {
    // A ring that crosses the antimeridian more than once leaves parts joined along it.
    if (part->size() >= 3 && !IsSimpleRing(*part)) {
      shape.refusal = "crosses the antimeridian more than once";
      shape.polygons.clear();
      return shape;
    }
    if (std::optional<std::vector<LonLat>> closed = Closed(std::move(*part))) {
      shape.polygons.push_back(std::move(*closed));
    }
  }
  return shape;
}

Json CatalogFeature(const CatalogRecord& record) {
  Json feature;
  feature["type"] = "Feature";
  const FootprintShape shape = FootprintShapeOf(record.footprint);
  const std::vector<std::vector<LonLat>>& polygons = shape.polygons;
  if (polygons.empty()) {
    feature["geometry"] = nullptr;
  } else if (polygons.size() == 1) {
    feature["geometry"] = {{"type", "Polygon"}, {"coordinates", RingJson(polygons.front())}};
  } else {
    Json coordinates = Json::array();
    for (const std::vector<LonLat>& polygon : polygons) coordinates.push_back(RingJson(polygon));
    feature["geometry"] = {{"type", "MultiPolygon"}, {"coordinates", coordinates}};
  }
  feature["properties"] = PropertiesOf(record, shape);
  return feature;
}

std::string CatalogCsvHeader() {
  std::string header = "path,document,status,error";
  for (const std::string& name : CatalogFieldNames()) header += "," + name;
  return header + ",WKT,footprintError,pathBytes,documentBytes\n";
}

std::string CatalogCsvLine(const CatalogRecord& record) {
  const FootprintShape shape = FootprintShapeOf(record.footprint);
  const Json properties = PropertiesOf(record, shape);
  std::string line;
  for (const auto& [name, value] : properties.items()) {
    if (!IsLastCsvColumn(name)) line += (line.empty() ? "" : ",") + CsvValue(value);
  }
  auto bytes = [&](const char* name) {
    return properties.contains(name) ? CsvField(PercentEncodedCell(properties[name].get<std::string>())) : "";
  };
  return line + "," + CsvField(WktOf(shape.polygons), true) + "," + CsvValue(properties["footprintError"]) + "," +
         bytes("pathBytes") + "," + bytes("documentBytes") + "\n";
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
