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

// The heights the ground may have, in metres: check --geometry fits its vertices' heights within them,
// and a DEM value outside them is no height (the -32768 of a void that its file does not declare as
// no-data, say), refused wherever it would be used.
inline constexpr double kLowestGroundHeight = -500.0;
inline constexpr double kHighestGroundHeight = 9000.0;

class HeightSource {
 public:
  virtual ~HeightSource() = default;
  // In: lon, lat (WGS84 degrees). Out: the ellipsoidal height there. Throws GeometryError when
  // there is none (outside the DEM, a no-data cell, a value outside the ground's heights).
  virtual double HeightAt(double lon, double lat) const = 0;
  // ImageToGroundOn for these heights.
  virtual GroundLocation GroundSeen(const SensorModel& model, double row, double col, double margin) const = 0;
};

class ConstantHeight final : public HeightSource {
 public:
  explicit ConstantHeight(double height) noexcept : height_(height) {}
  double HeightAt(double, double) const override { return height_; }
  GroundLocation GroundSeen(const SensorModel& model, double row, double col, double margin) const override {
    return ImageToGround(model, row, col, height_, margin);
  }

 private:
  double height_;
};

// A DEM: band 1 of a raster GDAL opens, bilinear between cell centres, in the raster's own
// coordinate system, read by the GDAL part (host/gdal_part), which its first DEM loads. Its cells are
// read when first needed, the last few megabytes of them kept. Not for use from several threads at
// once.
class DemHeights final : public HeightSource {
 public:
  // A DEM of at most this many cells is read whole at the first line of sight (a few seconds at most),
  // which then starts at its highest height; the cells of a larger one are read where lines pass.
  static constexpr double kReadWholeCells = 1 << 24;

  // Throws GeometryError when the file does not open as a raster, has no coordinate system or no
  // geotransform, or its coordinate system cannot be reached from WGS84; gdal_part::LoadError when
  // the GDAL part cannot be loaded. readWhole: kReadWholeCells, or another bound (tests).
  explicit DemHeights(const std::filesystem::path& file, double readWhole = kReadWholeCells);
  ~DemHeights() override;
  DemHeights(const DemHeights&) = delete;
  DemHeights& operator=(const DemHeights&) = delete;
  double HeightAt(double lon, double lat) const override;
  GroundLocation GroundSeen(const SensorModel& model, double row, double col, double margin) const override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// In: a model, a 0-based row and col, heights; margin, how far (pixels) beyond the image's edges the
// row and col may lie, as ImageToGround takes it. Out: the ground point seen there on those heights.
// For a DEM, the first point of the line of sight, seen from the satellite, where it meets the DEM's
// bilinear surface, its height the DEM's at its own lon/lat to 0.1 mm: the line is followed from above
// the highest height the DEM can hold down to below the lowest, as ImageToGround gives it at each
// height, in steps that move its ground point at most half a cell where the DEM may reach it (and
// further where the extremes of the DEM's blocks show that it cannot), and the first crossing is
// refined by Brent's method. Throws GeometryError as ImageToGround does, and, saying where, when the
// line leaves the DEM (or passes beside it) before it meets the surface, enters it below its surface,
// or meets it where the DEM has no height (no-data, or a value outside the ground's heights).
GroundLocation ImageToGroundOn(const SensorModel& model, double row, double col, const HeightSource& heights,
                               double margin = 0.0);

}  // namespace geometry

#endif  // PLEIADES_HOST_GEOMETRY_HEIGHTS_H
