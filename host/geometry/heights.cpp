#include "host/geometry/heights.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace geometry {

namespace {

struct DatasetClose {
  void operator()(GDALDataset* dataset) const noexcept { GDALClose(GDALDataset::ToHandle(dataset)); }
};

void RegisterGdalOnce() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

std::string LastGdalError() {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? std::string(": ") + message : std::string();
}

}  // namespace

struct DemHeights::Parts {
  std::unique_ptr<GDALDataset, DatasetClose> dataset;
  GDALRasterBand* band = nullptr;
  double inverse[6] = {};  // georeferenced x, y to pixel, line (corner of the first cell at 0, 0)
  std::unique_ptr<OGRCoordinateTransformation> fromWgs84;
  bool vertical = false;  // the DEM's system names a vertical reference
  int noDataSet = 0;
  double noData = 0.0;
  std::string name;
};

DemHeights::DemHeights(const std::filesystem::path& file) : parts_(std::make_unique<Parts>()) {
  RegisterGdalOnce();
  Parts& p = *parts_;
  p.name = file.string();
  CPLErrorReset();
  p.dataset.reset(
      GDALDataset::FromHandle(GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
  if (!p.dataset) throw GeometryError("cannot open the DEM " + p.name + " as a raster" + LastGdalError());
  if (p.dataset->GetRasterCount() < 1) throw GeometryError("the DEM " + p.name + " has no band");
  p.band = p.dataset->GetRasterBand(1);
  double forward[6];
  if (p.dataset->GetGeoTransform(forward) != CE_None || !GDALInvGeoTransform(forward, p.inverse)) {
    throw GeometryError("the DEM " + p.name + " has no usable geotransform");
  }
  const OGRSpatialReference* demSystem = p.dataset->GetSpatialRef();
  if (demSystem == nullptr) throw GeometryError("the DEM " + p.name + " names no coordinate system");
  OGRSpatialReference target(*demSystem);
  target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  p.vertical = target.IsCompound() || target.IsVertical();
  OGRSpatialReference wgs84;
  // Geographic 3D, so that a vertical reference of the DEM brings the geoid with it.
  wgs84.importFromEPSG(p.vertical ? 4979 : 4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  p.fromWgs84.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
  if (!p.fromWgs84) {
    throw GeometryError("the coordinate system of the DEM " + p.name + " cannot be reached from WGS84" +
                        LastGdalError());
  }
  p.noData = p.band->GetNoDataValue(&p.noDataSet);
}

DemHeights::~DemHeights() = default;

double DemHeights::HeightAt(double lon, double lat) const {
  const Parts& p = *parts_;
  double x = lon, y = lat, z = 0.0;
  if (!p.fromWgs84->Transform(1, &x, &y, &z)) {
    throw GeometryError("the DEM " + p.name + " cannot place lon " + std::to_string(lon) + " lat " +
                        std::to_string(lat));
  }
  // With a vertical reference, z is the DEM's height of the ellipsoid's surface (minus the geoid
  // undulation there): an ellipsoidal height is the DEM's value less z.
  const double ellipsoidInDem = p.vertical ? z : 0.0;
  const double pixel = p.inverse[0] + p.inverse[1] * x + p.inverse[2] * y;
  const double line = p.inverse[3] + p.inverse[4] * x + p.inverse[5] * y;
  const int width = p.band->GetXSize(), height = p.band->GetYSize();
  // Bilinear between cell centres; within half a cell of the edge, the edge cell's value.
  const double u = pixel - 0.5, v = line - 0.5;
  if (!(u >= -0.5 && v >= -0.5 && u <= width - 0.5 && v <= height - 0.5)) {
    throw GeometryError("lon " + std::to_string(lon) + " lat " + std::to_string(lat) + " lies outside the DEM " +
                        p.name);
  }
  const int i0 = std::clamp(static_cast<int>(std::floor(u)), 0, std::max(0, width - 2));
  const int j0 = std::clamp(static_cast<int>(std::floor(v)), 0, std::max(0, height - 2));
  const int nx = std::min(2, width), ny = std::min(2, height);
  double cells[4] = {};
  if (p.band->RasterIO(GF_Read, i0, j0, nx, ny, cells, nx, ny, GDT_Float64, 0, 0, nullptr) != CE_None) {
    throw GeometryError("cannot read the DEM " + p.name + LastGdalError());
  }
  const auto cell = [&](int i, int j) { return cells[std::min(j, ny - 1) * nx + std::min(i, nx - 1)]; };
  const double a = std::clamp(u - i0, 0.0, 1.0), b = std::clamp(v - j0, 0.0, 1.0);
  double value = 0.0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const double c = cell(i, j);
      const double weight = (i == 0 ? 1.0 - a : a) * (j == 0 ? 1.0 - b : b);
      if (weight == 0.0) continue;
      if ((p.noDataSet != 0 && c == p.noData) || !std::isfinite(c)) {
        throw GeometryError("the DEM " + p.name + " has no height at lon " + std::to_string(lon) + " lat " +
                            std::to_string(lat));
      }
      value += weight * c;
    }
  }
  return value - ellipsoidInDem;
}

GroundLocation ImageToGroundOn(const SensorModel& model, double row, double col, const HeightSource& heights) {
  if (heights.Constant()) return ImageToGround(model, row, col, heights.HeightAt(0.0, 0.0));
  // Fixed point on the height: locate at a height, read the DEM there, locate again. The change of
  // height shrinks by the terrain's slope against the line of sight at each round.
  GroundLocation location = ImageToGround(model, row, col, 0.0);
  for (int round = 0; round < 50; ++round) {
    const double height = heights.HeightAt(location.lon, location.lat);
    const double change = height - location.height;
    location = ImageToGround(model, row, col, height);
    if (std::fabs(change) < 1e-3) return location;
  }
  throw GeometryError("the DEM height along the line of sight does not settle (terrain too steep for it)");
}

}  // namespace geometry
