// The GDAL part's calls (host/gdal_part/gdal_part.h): the code of the host that calls GDAL, and
// nothing else, built into libpleiades-host-gdal.so and into pleiades_gdal_linked.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "dimap/rpc_document.h"
#include "host/gdal_part/gdal_part.h"
#include "host/geometry/geometry_error.h"

namespace gdal_part {
namespace {

using geometry::GeometryError;

// --- RPC models

GDALRPCInfoV2 InfoOf(const zkdimap::RpcCoefficients& c) {
  GDALRPCInfoV2 info;
  std::memset(&info, 0, sizeof info);
  info.dfLINE_OFF = c.lineOff;
  info.dfSAMP_OFF = c.sampOff;
  info.dfLAT_OFF = c.latOff;
  info.dfLONG_OFF = c.lonOff;
  info.dfHEIGHT_OFF = c.heightOff;
  info.dfLINE_SCALE = c.lineScale;
  info.dfSAMP_SCALE = c.sampScale;
  info.dfLAT_SCALE = c.latScale;
  info.dfLONG_SCALE = c.lonScale;
  info.dfHEIGHT_SCALE = c.heightScale;
  std::copy(c.lineNum.begin(), c.lineNum.end(), info.adfLINE_NUM_COEFF);
  std::copy(c.lineDen.begin(), c.lineDen.end(), info.adfLINE_DEN_COEFF);
  std::copy(c.sampNum.begin(), c.sampNum.end(), info.adfSAMP_NUM_COEFF);
  std::copy(c.sampDen.begin(), c.sampDen.end(), info.adfSAMP_DEN_COEFF);
  info.dfMIN_LONG = std::min(c.firstLon, c.lastLon);
  info.dfMAX_LONG = std::max(c.firstLon, c.lastLon);
  info.dfMIN_LAT = std::min(c.firstLat, c.lastLat);
  info.dfMAX_LAT = std::max(c.firstLat, c.lastLat);
  info.dfERR_BIAS = -1.0;  // unknown
  info.dfERR_RAND = -1.0;
  return info;
}

class GdalRpcTransformer final : public RpcTransformer {
 public:
  explicit GdalRpcTransformer(void* transformer) noexcept : transformer_(transformer) {}
  ~GdalRpcTransformer() override { GDALDestroyRPCTransformer(transformer_); }
  GdalRpcTransformer(const GdalRpcTransformer&) = delete;
  GdalRpcTransformer& operator=(const GdalRpcTransformer&) = delete;

  void Transform(bool groundToImage, int count, double* x, double* y, double* z, int* success) override {
    GDALRPCTransform(transformer_, groundToImage ? TRUE : FALSE, count, x, y, z, success);
  }

 private:
  void* transformer_;
};

std::unique_ptr<RpcTransformer> MakeRpcTransformer(const zkdimap::RpcCoefficients& coefficients, double threshold) {
  const GDALRPCInfoV2 info = InfoOf(coefficients);
  void* transformer = GDALCreateRPCTransformerV2(&info, FALSE, threshold, nullptr);
  if (transformer == nullptr) return nullptr;
  return std::make_unique<GdalRpcTransformer>(transformer);
}

// --- DEM rasters

struct DatasetClose {
  void operator()(GDALDataset* dataset) const noexcept { GDALClose(GDALDataset::ToHandle(dataset)); }
};

// PROJ looks for a grid that none of its folders holds under its bare name, that is in the working
// folder: a us_nga_egm96_15.tif put there (proj-data ships the EGM96 geoid under its older name only)
// would stand in for the geoid of every DEM with EGM96 heights. GDAL's PROJ contexts are given
// PROJ's own folders instead, as PROJ knows them (the user's PROJ folder, then what PROJ_DATA or
// PROJ_LIB name, else its data folder), less those that are relative, which is to say the working
// folder's; with search paths set, PROJ looks nowhere else. Nothing of the process's environment
// changes.
void SearchProjFoldersOnly() {
  char** known = OSRGetPROJSearchPaths();
  CPLStringList folders;
  for (char** folder = known; folder != nullptr && *folder != nullptr; ++folder) {
    if (**folder == '/') folders.AddString(*folder);
  }
  CSLDestroy(known);
  // With no folder at all PROJ would search as it does by itself, the working folder last: one that
  // can hold no file keeps it from there.
  if (folders.empty()) folders.AddString("/dev/null");
  OSRSetPROJSearchPaths(folders.List());
}

void RegisterGdalOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    SearchProjFoldersOnly();
  });
}

std::string LastGdalError() {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? std::string(": ") + message : std::string();
}

class GdalDemRaster final : public DemRaster {
 public:
  explicit GdalDemRaster(const std::filesystem::path& file);
  double HeightAt(double lon, double lat) const override;

 private:
  std::unique_ptr<GDALDataset, DatasetClose> dataset_;
  GDALRasterBand* band_ = nullptr;
  double inverse_[6] = {};  // georeferenced x, y to pixel, line (corner of the first cell at 0, 0)
  std::unique_ptr<OGRCoordinateTransformation> fromWgs84_;
  bool vertical_ = false;  // the DEM's system names a vertical reference
  int noDataSet_ = 0;
  double noData_ = 0.0;
  std::string name_;
};

GdalDemRaster::GdalDemRaster(const std::filesystem::path& file) : name_(file.string()) {
  RegisterGdalOnce();
  CPLErrorReset();
  dataset_.reset(
      GDALDataset::FromHandle(GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
  if (!dataset_) throw GeometryError("cannot open the DEM " + name_ + " as a raster" + LastGdalError());
  if (dataset_->GetRasterCount() < 1) throw GeometryError("the DEM " + name_ + " has no band");
  band_ = dataset_->GetRasterBand(1);
  double forward[6];
  if (dataset_->GetGeoTransform(forward) != CE_None || !GDALInvGeoTransform(forward, inverse_)) {
    throw GeometryError("the DEM " + name_ + " has no usable geotransform");
  }
  const OGRSpatialReference* demSystem = dataset_->GetSpatialRef();
  if (demSystem == nullptr) throw GeometryError("the DEM " + name_ + " names no coordinate system");
  OGRSpatialReference target(*demSystem);
  target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  vertical_ = target.IsCompound() || target.IsVertical();
  OGRSpatialReference wgs84;
  // Geographic 3D, so that a vertical reference of the DEM brings the geoid with it.
  wgs84.importFromEPSG(vertical_ ? 4979 : 4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  fromWgs84_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
  if (!fromWgs84_) {
    throw GeometryError("the coordinate system of the DEM " + name_ + " cannot be reached from WGS84" +
                        LastGdalError());
  }
  noData_ = band_->GetNoDataValue(&noDataSet_);
}

double GdalDemRaster::HeightAt(double lon, double lat) const {
  double x = lon, y = lat, z = 0.0;
  if (!fromWgs84_->Transform(1, &x, &y, &z)) {
    throw GeometryError("the DEM " + name_ + " cannot place lon " + std::to_string(lon) + " lat " +
                        std::to_string(lat));
  }
  // With a vertical reference, z is the DEM's height of the ellipsoid's surface (minus the geoid
  // undulation there): an ellipsoidal height is the DEM's value less z.
  const double ellipsoidInDem = vertical_ ? z : 0.0;
  const double pixel = inverse_[0] + inverse_[1] * x + inverse_[2] * y;
  const double line = inverse_[3] + inverse_[4] * x + inverse_[5] * y;
  const int width = band_->GetXSize(), height = band_->GetYSize();
  // Bilinear between cell centres; within half a cell of the edge, the edge cell's value.
  const double u = pixel - 0.5, v = line - 0.5;
  if (!(u >= -0.5 && v >= -0.5 && u <= width - 0.5 && v <= height - 0.5)) {
    throw GeometryError("lon " + std::to_string(lon) + " lat " + std::to_string(lat) + " lies outside the DEM " +
                        name_);
  }
  const int i0 = std::clamp(static_cast<int>(std::floor(u)), 0, std::max(0, width - 2));
  const int j0 = std::clamp(static_cast<int>(std::floor(v)), 0, std::max(0, height - 2));
  const int nx = std::min(2, width), ny = std::min(2, height);
  double cells[4] = {};
  if (band_->RasterIO(GF_Read, i0, j0, nx, ny, cells, nx, ny, GDT_Float64, 0, 0, nullptr) != CE_None) {
    throw GeometryError("cannot read the DEM " + name_ + LastGdalError());
  }
  const auto cell = [&](int i, int j) { return cells[std::min(j, ny - 1) * nx + std::min(i, nx - 1)]; };
  const double a = std::clamp(u - i0, 0.0, 1.0), b = std::clamp(v - j0, 0.0, 1.0);
  double value = 0.0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const double c = cell(i, j);
      const double weight = (i == 0 ? 1.0 - a : a) * (j == 0 ? 1.0 - b : b);
      if (weight == 0.0) continue;
      if ((noDataSet_ != 0 && c == noData_) || !std::isfinite(c)) {
        throw GeometryError("the DEM " + name_ + " has no height at lon " + std::to_string(lon) + " lat " +
                            std::to_string(lat));
      }
      value += weight * c;
    }
  }
  return value - ellipsoidInDem;
}

std::unique_ptr<DemRaster> OpenDem(const std::filesystem::path& file) { return std::make_unique<GdalDemRaster>(file); }

// --- Coordinate systems of ground control points

class GdalGroundTransform final : public GroundTransform {
 public:
  explicit GdalGroundTransform(const std::string& system);
  std::array<double, 3> ToWgs84(double x, double y, double z) const override;

 private:
  std::unique_ptr<OGRCoordinateTransformation> toWgs84_;
  std::string name_;
};

GdalGroundTransform::GdalGroundTransform(const std::string& system) : name_(system) {
  RegisterGdalOnce();
  // What PROJ says goes into the error thrown, once, rather than also to standard error.
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  CPLErrorReset();
  OGRSpatialReference source;
  // A name, WKT or a PROJ string alone: a user's text never makes GDAL read a file or the network.
  if (source.SetFromUserInput(system.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
      OGRERR_NONE) {
    throw GeometryError("PROJ does not know the coordinate system " + name_ + LastGdalError());
  }
  source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4979);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  toWgs84_.reset(OGRCreateCoordinateTransformation(&source, &wgs84));
  if (!toWgs84_) {
    throw GeometryError("the coordinate system " + name_ + " cannot be turned into WGS84" + LastGdalError());
  }
}

std::array<double, 3> GdalGroundTransform::ToWgs84(double x, double y, double z) const {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  CPLErrorReset();
  double lon = x, lat = y, height = z;
  int success = FALSE;
  if (!toWgs84_->Transform(1, &lon, &lat, &height, nullptr, &success) || success == FALSE || !std::isfinite(lon) ||
      !std::isfinite(lat) || !std::isfinite(height)) {
    throw GeometryError("PROJ cannot turn the point of " + name_ + " into WGS84" + LastGdalError());
  }
  return {lon, lat, height};
}

std::unique_ptr<GroundTransform> MakeGroundTransform(const std::string& system) {
  return std::make_unique<GdalGroundTransform>(system);
}

// --- GDAL's messages

std::atomic<TerminalRule> messageRule{nullptr};

// A message written as GDAL writes it (CPLDefaultErrorHandler: "ERROR 4: ...", "Warning 1: ...",
// CPL_LOG, the cap on their count), once the program's rule has made it fit for a terminal.
void CPL_STDCALL ShowGdalMessage(CPLErr level, CPLErrorNum number, const char* message) noexcept {
  try {
    const std::string shown = messageRule.load(std::memory_order_acquire)(message != nullptr ? message : "");
    CPLDefaultErrorHandler(level, number, shown.c_str());
  } catch (...) {
    // No memory to show it (GDAL's callback must not throw): what is left is that there was one.
    CPLDefaultErrorHandler(level, number, "(a message that could not be shown)");
  }
}

void InstallMessageRule(TerminalRule rule) {
  if (rule == nullptr) return;
  messageRule.store(rule, std::memory_order_release);
  CPLSetErrorHandler(&ShowGdalMessage);
}

constexpr Calls kCalls{&MakeRpcTransformer, &OpenDem, &InstallMessageRule, &MakeGroundTransform};

}  // namespace
}  // namespace gdal_part

extern "C" const gdal_part::Calls* pleiades_host_gdal_calls_3() noexcept { return &gdal_part::kCalls; }
