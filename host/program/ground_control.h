// Lists of ground control points (refine --gcps and --check): one point a line, `id,row,col,x,y,z`,
// read by the program's one reader of point lists (point_list.h) with commas, blanks or tabs between
// the values. The id is text; row and col are in the numbering the command is given (--pixels);
// x, y, z are in the list's ground coordinate system (--gcp-crs), turned into WGS84 lon, lat and
// ellipsoidal height.
//
// A first line none of whose values after the first is a number is a header, and is skipped.
#ifndef PLEIADES_HOST_PROGRAM_GROUND_CONTROL_H
#define PLEIADES_HOST_PROGRAM_GROUND_CONTROL_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/geometry/ellipsoid.h"

namespace gdal_part {
class GroundTransform;
}

// The system a list's ground coordinates are in, and their way into WGS84 geodetic ones.
class GroundSystem {
 public:
  // The default: lon, lat (degrees) and height above the WGS84 ellipsoid.
  static constexpr char kDefault[] = "EPSG:4979";

  // In: the system as PROJ knows it. EPSG:4979 and EPSG:4978 (Earth-centred x, y, z on WGS84) are
  // turned by the geometry library's own WGS84 formulas, anything else by PROJ through the GDAL part,
  // which it loads. Throws geometry::GeometryError when PROJ does not know the system,
  // gdal_part::LoadError when the GDAL part cannot be loaded.
  explicit GroundSystem(const std::string& name);
  ~GroundSystem();
  GroundSystem(const GroundSystem&) = delete;
  GroundSystem& operator=(const GroundSystem&) = delete;

  const std::string& Name() const noexcept { return name_; }
  // In: a point's x, y, z in the system. Out: its WGS84 lon, lat, ellipsoidal height. Throws
  // geometry::GeometryError when it has none.
  geometry::Geodetic ToGeodetic(double x, double y, double z) const;

 private:
  enum class Kind { kGeographic3D, kGeocentric, kProj };
  std::string name_;
  Kind kind_ = Kind::kGeographic3D;
  std::unique_ptr<gdal_part::GroundTransform> transform_;
};

struct GroundControlPoint {
  std::size_t line = 0;  // of the list, 1 for its first
  std::string id;
  double row = 0.0, col = 0.0;  // as the list gives them
  double x = 0.0, y = 0.0, z = 0.0;
  geometry::Geodetic ground{};  // x, y, z in WGS84
};

struct GroundControlList {
  std::vector<GroundControlPoint> points;
  // One for each line that gives no point, with its number ("line 4: not a number: \"x\"").
  std::vector<std::string> errors;
  std::string header;  // the first line's values, when it was taken as a header; "" otherwise
};

// In: the list's name ("-" for standard input), its system. Out: its points and the errors of its
// lines. An id given twice is the second line's error. Throws UnreadablePointList when it cannot be
// opened or read.
GroundControlList ReadGroundControl(const std::string& name, const GroundSystem& system);

#endif  // PLEIADES_HOST_PROGRAM_GROUND_CONTROL_H
