/*
 * Gives ground heights from the first band of a GDAL raster. The constructor opens the file and
 * prepares what every lookup reuses: the transformation from WGS84, the inverse geotransform and
 * the no-data value. HeightAt then goes from longitude and latitude to the raster's own
 * coordinates, to pixels and to the four surrounding cells, and interpolates between them. A
 * raster that cannot be placed on the ground, or a point without a height, throws
 * std::runtime_error.
 */
#include "tools/simulator/dem_ground.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace simulator {
namespace {

struct DatasetCloser {
  void operator()(GDALDataset* open) const { GDALClose(open); }
};
struct TransformationDeleter {
  void operator()(OGRCoordinateTransformation* t) const { OGRCoordinateTransformation::DestroyCT(t); }
};

}  // namespace

struct DemGround::Parts {
  std::string name;
  std::unique_ptr<GDALDataset, DatasetCloser> dataset;
  std::unique_ptr<OGRCoordinateTransformation, TransformationDeleter> fromWgs84;
  std::array<double, 6> toPixel{};  // the inverse geotransform
  bool hasNoData = false;
  double noData = 0.0;
};

DemGround::DemGround(const std::filesystem::path& file) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.name = file.string();
  const auto fail = [&](const std::string& why) { return std::runtime_error("the DEM " + p.name + " " + why); };
  p.dataset.reset(GDALDataset::Open(p.name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!p.dataset) throw fail(std::string("does not open as a raster: ") + CPLGetLastErrorMsg());
  std::array<double, 6> geotransform{};
  if (p.dataset->GetGeoTransform(geotransform.data()) != CE_None ||
      !GDALInvGeoTransform(geotransform.data(), p.toPixel.data()))
    throw fail("has no geotransform");
  const OGRSpatialReference* crs = p.dataset->GetSpatialRef();
  if (crs == nullptr) throw fail("has no coordinate system");
  if (crs->IsCompound() || crs->IsVertical())
    throw fail("has a vertical coordinate system: its heights must be above the ellipsoid");
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  // Keeps x as longitude and y as latitude, the order HeightAt passes; EPSG:4326 in its own axis
  // order would take latitude first.
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRSpatialReference target(*crs);
  target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  p.fromWgs84.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
  if (!p.fromWgs84) throw fail("has a coordinate system that WGS84 cannot be turned into");
  int hasNoData = 0;
  p.noData = p.dataset->GetRasterBand(1)->GetNoDataValue(&hasNoData);
  p.hasNoData = hasNoData != 0;
}

DemGround::~DemGround() = default;

double DemGround::HeightAt(double lonDeg, double latDeg) const {
  const Parts& p = *parts_;
  double x = lonDeg, y = latDeg;
  const std::string where = "at lon " + std::to_string(lonDeg) + ", lat " + std::to_string(latDeg);
  if (!p.fromWgs84->Transform(1, &x, &y)) throw std::runtime_error("the DEM " + p.name + " has no point " + where);
  // Cell centres lie at half pixels of the geotransform's pixel coordinates.
  const double px = p.toPixel[0] + p.toPixel[1] * x + p.toPixel[2] * y - 0.5;
  const double py = p.toPixel[3] + p.toPixel[4] * x + p.toPixel[5] * y - 0.5;
  const int width = p.dataset->GetRasterXSize(), height = p.dataset->GetRasterYSize();
  // Points must lie between the outermost cell centres, 0 to width - 1 and 0 to height - 1. The
  // range test is negated so that a NaN pixel fails it too.
  if (!(px >= 0.0 && py >= 0.0 && px <= width - 1.0 && py <= height - 1.0) || width < 2 || height < 2)
    throw std::runtime_error("the DEM " + p.name + " does not cover the ground " + where);
  // The last centre still needs a 2 x 2 block: with width 100, px = 99 gives i = 98 and fx = 1,
  // which takes the right-hand cell whole.
  const int i = std::min(static_cast<int>(px), width - 2), j = std::min(static_cast<int>(py), height - 2);
  double cells[4] = {};
  if (p.dataset->GetRasterBand(1)->RasterIO(GF_Read, i, j, 2, 2, cells, 2, 2, GDT_Float64, 0, 0, nullptr) != CE_None)
    throw std::runtime_error("cannot read the DEM " + p.name + ": " + CPLGetLastErrorMsg());
  // One missing cell of the four refuses the point, even where its weight would be zero.
  for (double v : cells)
    if (std::isnan(v) || (p.hasNoData && v == p.noData))
      throw std::runtime_error("the DEM " + p.name + " has no height " + where);
  // The cells are row j, then row j + 1; px = 10.25 gives fx = 0.25, so 0.75 of the left cell and
  // 0.25 of the right.
  const double fx = px - i, fy = py - j;
  return (1 - fy) * ((1 - fx) * cells[0] + fx * cells[1]) + fy * ((1 - fx) * cells[2] + fx * cells[3]);
}

}  // namespace simulator
