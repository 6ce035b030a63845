/*
 * Reads a list of ground control points and turns each position into WGS84. ReadGroundControl
 * takes the lines one by one, and a line that gives no point leaves one error text and the reading
 * goes on, so a single pass reports the faults of the whole list. GroundSystem chooses its way of
 * conversion once, when it is made, and ToGeodetic follows it for each point.
 */
#include "host/program/ground_control.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>

#include "host/gdal_part/gdal_part.h"
#include "host/geometry/geometry_error.h"
#include "host/program/point_list.h"

namespace {

// The sizes are compared first because std::equal reads b as far as a reaches. The casts matter
// since std::tolower is undefined for negative char values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The fields of a line joined by single blanks, as a header is shown.
std::string Joined(const std::vector<std::string_view>& fields) {
  std::string text;
  for (const std::string_view field : fields) text.append(text.empty() ? "" : " ").append(field);
  return text;
}

}  // namespace

GroundSystem::GroundSystem(const std::string& name) : name_(name) {
  if (SameIgnoringCase(name, "EPSG:4979")) {
    kind_ = Kind::kGeographic3D;
  } else if (SameIgnoringCase(name, "EPSG:4978")) {
    kind_ = Kind::kGeocentric;
  } else {
    kind_ = Kind::kProj;
    // Set for this kind alone; ToGeodetic uses it only after the other two kinds have returned.
    transform_ = gdal_part::Get().groundTransform(name);
  }
}

GroundSystem::~GroundSystem() = default;

geometry::Geodetic GroundSystem::ToGeodetic(double x, double y, double z) const {
  switch (kind_) {
    case Kind::kGeographic3D:
      if (std::fabs(y) > 90.0) throw geometry::GeometryError("a latitude beyond 90 degrees");
      return {x, y, z};
    case Kind::kGeocentric:
      // Within 100 km of the centre a point has no useful geodetic form (nor is any ground there).
      if (std::hypot(x, y, z) < 1e5) throw geometry::GeometryError("a geocentric point near the Earth's centre");
      return geometry::GeodeticOf({x, y, z});
    case Kind::kProj:
      break;
  }
  const std::array<double, 3> ground = transform_->ToWgs84(x, y, z);
  return {ground[0], ground[1], ground[2]};
}

GroundControlList ReadGroundControl(const std::string& name, const GroundSystem& system) {
  GroundControlList list;
  PointList lines(name, kCommasOrBlanks);
  std::map<std::string, std::size_t, std::less<>> idLines;
  bool first = true;
  while (const PointListLine* line = lines.Next()) {
    const std::string at = "line " + std::to_string(line->number) + ": ";
    const bool isFirst = first;
    // Cleared before the error test, so a first line in error uses up the chance of a header.
    first = false;
    if (!line->error.empty()) {
      list.errors.push_back(line->error);
      continue;
    }
    const std::vector<std::string_view>& fields = line->fields;
    // One number after the first field makes the line data: "id row col x y z" is a header, "P1 10
    // a b c d" an error. A first line with a single field is a header too, as nothing follows it.
    if (isFirst && std::none_of(fields.begin() + 1, fields.end(),
                                [](std::string_view field) { return FiniteNumber(field).error.empty(); })) {
      list.header = Joined(fields);
      continue;
    }
    if (fields.size() != 6) {
      list.errors.push_back(at + std::to_string(fields.size()) + (fields.size() == 1 ? " value" : " values") +
                            ", not the 6 of id row col x y z");
      continue;
    }
    GroundControlPoint point;
    point.line = line->number;
    point.id = fields[0];
    double values[5];
    std::string error;
    // Stops at the first bad field, so a line gives one error; values is read only when all five
    // were filled.
    for (int k = 0; k < 5 && error.empty(); ++k) {
      const FieldNumber number = FiniteNumber(fields[k + 1]);
      error = number.error;
      values[k] = number.value;
    }
    if (!error.empty()) {
      list.errors.push_back(at + error);
      continue;
    }
    point.row = values[0];
    point.col = values[1];
    point.x = values[2];
    point.y = values[3];
    point.z = values[4];
    try {
      point.ground = system.ToGeodetic(point.x, point.y, point.z);
    } catch (const geometry::GeometryError& reason) {
      list.errors.push_back(at + "no ground point in " + system.Name() + ": " + reason.what());
      continue;
    }
    const auto [given, added] = idLines.try_emplace(point.id, line->number);
    if (!added) {
      list.errors.push_back(at + "the id " + point.id + " is given on line " + std::to_string(given->second) +
                            " already");
      continue;
    }
    list.points.push_back(std::move(point));
  }
  return list;
}
