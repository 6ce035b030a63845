// Heights of the ground: a constant, or a DEM raster read with GDAL, and image to ground on them.
//
// Every height here is metres above the WGS84 ellipsoid. A DEM gives heights in its own vertical
// reference: when its coordinate system names one (a compound system with a vertical part, such as
// EGM96 heights), its values are turned into ellipsoidal heights with PROJ (which then needs the
// geoid grid, e.g. egm96_15.gtx of proj-data); when it names none, its values are taken as
// ellipsoidal already.
#ifndef PLEIADES_HOST_GEOMETRY_HEIGHTS_H
#define PLEIADES_HOST_GEOMETRY_HEIGHTS_H

#include <filesystem>
#include <memory>

#include "host/geometry/sensor_model.h"

namespace geometry {

class HeightSource {
 public:
  virtual ~HeightSource() = default;
  // In: lon, lat (WGS84 degrees). Out: the ellipsoidal height there. Throws GeometryError when
  // there is none (outside the DEM, a no-data cell).
  virtual double HeightAt(double lon, double lat) const = 0;
  // True when the height is the same everywhere.
  virtual bool Constant() const noexcept { return false; }
};

class ConstantHeight final : public HeightSource {
 public:
  explicit ConstantHeight(double height) noexcept : height_(height) {}
  double HeightAt(double, double) const override { return height_; }
  bool Constant() const noexcept override { return true; }

 private:
  double height_;
};

// A DEM: band 1 of a raster GDAL opens, bilinear between cell centres, in the raster's own
// coordinate system, read by the GDAL part (host/gdal_part), which its first DEM loads. Not for use
// from several threads at once.
class DemHeights final : public HeightSource {
 public:
  // Throws GeometryError when the file does not open as a raster, has no coordinate system or no
  // geotransform, or its coordinate system cannot be reached from WGS84; gdal_part::LoadError when
  // the GDAL part cannot be loaded.
  explicit DemHeights(const std::filesystem::path& file);
  ~DemHeights() override;
  DemHeights(const DemHeights&) = delete;
  DemHeights& operator=(const DemHeights&) = delete;
  double HeightAt(double lon, double lat) const override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// In: a model, a 0-based row and col, heights. Out: the ground point seen there on those heights:
// for a DEM, the point whose height is the DEM's height at its own lon/lat, to 1 mm. Throws
// GeometryError as ImageToGround does, when the DEM has no height where the line passes, or when the
// search does not settle.
GroundLocation ImageToGroundOn(const SensorModel& model, double row, double col, const HeightSource& heights);

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_HEIGHTS_H
