// The GDAL part's calls (host/gdal_part/gdal_part.h): the code of the host that calls GDAL, and
// nothing else, built into libpleiades-host-gdal.so and into pleiades_gdal_linked.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dimap/rpc_document.h"
#include "host/gdal_part/gdal_part.h"
#include "host/geometry/geometry_error.h"

namespace gdal_part {
namespace {

using geometry::GeometryError;

// --- GDAL itself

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

// The text starts with a colon, or is empty when GDAL said nothing, so callers append it to their
// message as it is.
std::string LastGdalError() {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? std::string(": ") + message : std::string();
}

// --- RPC models

GDALRPCInfoV2 InfoOf(const zkdimap::RpcCoefficients& c) {
  GDALRPCInfoV2 info;
  // Zeroing first means a member not assigned below reaches GDAL as 0, not as an indeterminate
  // value.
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
  // The first and last bounds may come in either order, and GDAL wants them sorted: first 3.5 and
  // last 3.2 give 3.2 to 3.5.
  info.dfMIN_LONG = std::min(c.firstLon, c.lastLon);
  info.dfMAX_LONG = std::max(c.firstLon, c.lastLon);
  info.dfMIN_LAT = std::min(c.firstLat, c.lastLat);
  info.dfMAX_LAT = std::max(c.firstLat, c.lastLat);
  info.dfERR_BIAS = -1.0;  // unknown
  info.dfERR_RAND = -1.0;
  return info;
}

// Owns the GDAL transformer and destroys it once. Copying is deleted because two owners would
// destroy the same one twice.
class GdalRpcTransformer final : public RpcTransformer {
 public:
  explicit GdalRpcTransformer(void* transformer) noexcept : transformer_(transformer) {}
  ~GdalRpcTransformer() override { GDALDestroyRPCTransformer(transformer_); }
  GdalRpcTransformer(const GdalRpcTransformer&) = delete;
  GdalRpcTransformer& operator=(const GdalRpcTransformer&) = delete;

  void Transform(bool groundToImage, int count, double* x, double* y, double* z, int* success) override {
    // GDAL's flag means destination to source. The transformer is created unreversed, so the
    // ground is the destination and TRUE goes from ground to image.
    GDALRPCTransform(transformer_, groundToImage ? TRUE : FALSE, count, x, y, z, success);
  }

 private:
  void* transformer_;
};

std::unique_ptr<RpcTransformer> MakeRpcTransformer(const zkdimap::RpcCoefficients& coefficients, double threshold,
                                                   const std::filesystem::path& dem) {
  const GDALRPCInfoV2 info = InfoOf(coefficients);
  CPLStringList options;
  if (!dem.empty()) {
    RegisterGdalOnce();
    options.SetNameValue("RPC_DEM", dem.c_str());
    options.SetNameValue("RPC_DEMINTERPOLATION", "bilinear");
  }
  void* transformer = GDALCreateRPCTransformerV2(&info, FALSE, threshold, options.List());
  if (transformer == nullptr) return nullptr;
  return std::make_unique<GdalRpcTransformer>(transformer);
}

// --- DEM rasters

struct DatasetClose {
  void operator()(GDALDataset* dataset) const noexcept { GDALClose(GDALDataset::ToHandle(dataset)); }
};

// The cells are read in blocks of kBlock x kBlock, the last kKeptBlocks of them kept (about 9 MiB),
// and the extremes of their heights known at three sizes: tiles of kTile cells (kept with their
// block), blocks, and super-blocks of kSuperBlock (each read in one piece when first asked for, its
// blocks' extremes kept with its own for the run: a few dozen bytes a block).
constexpr int kTile = 8;
constexpr int kBlock = 64;
constexpr int kSuperBlock = 512;
constexpr int kTilesPerBlock = kBlock / kTile;
constexpr std::size_t kKeptBlocks = 256;
// The steepest a geoid gets: deflections of the vertical stay under one minute of arc (3e-4 rad),
// which bounds how much the geoid's height changes across a block.
constexpr double kGeoidSlope = 3e-4;
constexpr double kEarthRadius = 6371000.0;
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The lowest and highest of some heights, lowest > highest when none; and the most the bilinear
// surface between them rises over a move of one cell along the grid's rows and columns at once.
struct Extremes {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  double rise = 0.0;
  void Add(double value) noexcept {
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  void Add(const Extremes& other) noexcept {
    lowest = std::min(lowest, other.lowest);
    highest = std::max(highest, other.highest);
    rise = std::max(rise, other.rise);
  }
  bool Empty() const noexcept { return lowest > highest; }
};

// Where the ellipsoid lies in a DEM's vertical reference over some cells: between lowest and highest,
// changing by at most perCell over a move of one cell.
struct EllipsoidShift {
  double lowest = 0.0, highest = 0.0, perCell = 0.0;
  // The ellipsoidal heights of extremes of the DEM's values (a value less the shift is one).
  Extremes Of(const Extremes& values) const noexcept {
    if (values.Empty()) return values;
    return {values.lowest - highest, values.highest - lowest, values.rise + perCell};
  }
};

std::int64_t KeyOf(int x, int y) noexcept {
  return (static_cast<std::int64_t>(x) << 32) | static_cast<std::uint32_t>(y);
}

class GdalDemRaster final : public DemRaster {
 public:
  GdalDemRaster(const std::filesystem::path& file, double lowest, double highest);
  DemValue ValueAt(double lon, double lat) const override;
  DemBounds BoundsWithin(double x0, double y0, double x1, double y1) const override;
  int Width() const noexcept override { return width_; }
  int Height() const noexcept override { return height_; }

 private:
  enum class Cell { kHeight, kNoData, kOutOfRange };
  struct Block {
    int x = 0, y = 0, width = 0, height = 0;  // its first cell, and its size (smaller at the edges)
    // The DEM's own values, row by row, rows of stride cells: the block's, and the column right of
    // it and the row below it where the grid has them.
    std::vector<double> cells;
    int stride = 0;
    std::array<Extremes, kTilesPerBlock * kTilesPerBlock> tiles;  // ellipsoidal heights
    std::list<std::int64_t>::iterator age;
  };

  Cell Classify(double value) const noexcept {
    if ((noDataSet_ != 0 && value == noData_) || !std::isfinite(value)) return Cell::kNoData;
    return value >= lowest_ && value <= highest_ ? Cell::kHeight : Cell::kOutOfRange;
  }
  // Reads the cells [x, x + width) x [y, y + height), and the column right of them and the row below
  // them as far as the grid goes, row by row; out: the length of a row read. Throws GeometryError
  // when GDAL cannot.
  void Read(int x, int y, int width, int height, std::vector<double>& cells, int& stride) const;
  // Where the ellipsoid lies in the DEM's vertical reference over cells [x0, x1) x [y0, y1).
  EllipsoidShift ShiftOver(int x0, int y0, int x1, int y1) const;
  // The extremes of the DEM's values of cells [x0, x1) x [y0, y1) of a piece Read gave (rows of
  // stride cells, rows of it), and the rise of the surface between them and their neighbours.
  Extremes ValueExtremes(const std::vector<double>& cells, int stride, int rows, int x0, int y0, int x1,
                         int y1) const noexcept;
  const Block& BlockAt(int bx, int by) const;
  double CellAt(int i, int j) const;
  Extremes BlockExtremes(int bx, int by) const;
  Extremes SuperBlockExtremes(int sx, int sy) const;

  std::unique_ptr<GDALDataset, DatasetClose> dataset_;
  GDALRasterBand* band_ = nullptr;
  int width_ = 0, height_ = 0;
  double forward_[6] = {};  // pixel, line to georeferenced x, y
  double inverse_[6] = {};  // georeferenced x, y to pixel, line (corner of the first cell at 0, 0)
  std::unique_ptr<OGRCoordinateTransformation> fromWgs84_, toWgs84_;
  bool vertical_ = false;  // the DEM's system names a vertical reference
  int noDataSet_ = 0;
  double noData_ = 0.0;
  double lowest_, highest_;
  std::string name_;
  // What has been read: the last blocks, the most recent first in ages_, and the extremes of every
  // block and super-block looked at.
  mutable std::unordered_map<std::int64_t, Block> blocks_;
  mutable std::list<std::int64_t> ages_;
  mutable const Block* last_ = nullptr;
  mutable std::unordered_map<std::int64_t, Extremes> blockExtremes_, superBlockExtremes_;
};

GdalDemRaster::GdalDemRaster(const std::filesystem::path& file, double lowest, double highest)
    : lowest_(lowest), highest_(highest), name_(file.string()) {
  RegisterGdalOnce();
  CPLErrorReset();
  dataset_.reset(
      GDALDataset::FromHandle(GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
  if (!dataset_) throw GeometryError("cannot open the DEM " + name_ + " as a raster" + LastGdalError());
  if (dataset_->GetRasterCount() < 1) throw GeometryError("the DEM " + name_ + " has no band");
  band_ = dataset_->GetRasterBand(1);
  width_ = band_->GetXSize();
  height_ = band_->GetYSize();
  if (dataset_->GetGeoTransform(forward_) != CE_None || !GDALInvGeoTransform(forward_, inverse_)) {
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
  if (vertical_) toWgs84_.reset(OGRCreateCoordinateTransformation(&target, &wgs84));
  noData_ = band_->GetNoDataValue(&noDataSet_);
}

void GdalDemRaster::Read(int x, int y, int width, int height, std::vector<double>& cells, int& stride) const {
  stride = std::min(width + 1, width_ - x);
  const int rows = std::min(height + 1, height_ - y);
  cells.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows));
  CPLErrorReset();
  if (band_->RasterIO(GF_Read, x, y, stride, rows, cells.data(), stride, rows, GDT_Float64, 0, 0, nullptr) != CE_None) {
    throw GeometryError("cannot read the DEM " + name_ + LastGdalError());
  }
}

EllipsoidShift GdalDemRaster::ShiftOver(int x0, int y0, int x1, int y1) const {
  if (!vertical_) return {};
  // The geoid at the corners and the centre, widened by the most it can change across the cells.
  const double corners[5][2] = {{double(x0), double(y0)},
                                {double(x1), double(y0)},
                                {double(x0), double(y1)},
                                {double(x1), double(y1)},
                                {0.5 * (x0 + x1), 0.5 * (y0 + y1)}};
  Extremes shift;
  double lon[5], lat[5];
  for (int k = 0; k < 5; ++k) {
    double x = forward_[0] + corners[k][0] * forward_[1] + corners[k][1] * forward_[2];
    double y = forward_[3] + corners[k][0] * forward_[4] + corners[k][1] * forward_[5];
    double z = 0.0;
    // Where the geoid cannot be placed, the block's heights are not bounded.
    if (!toWgs84_ || !toWgs84_->Transform(1, &x, &y, &z)) return {-kUnbounded, kUnbounded, kUnbounded};
    lon[k] = x * M_PI / 180.0;
    lat[k] = y * M_PI / 180.0;
    shift.Add(-z);  // the DEM's zero lies z above the ellipsoid: the ellipsoid lies -z in the DEM
  }
  double diagonal = 0.0;
  for (const auto& [a, b] : {std::pair{0, 3}, std::pair{1, 2}}) {
    const double s = std::sin(0.5 * (lat[b] - lat[a])), t = std::sin(0.5 * (lon[b] - lon[a]));
    const double h = s * s + std::cos(lat[a]) * std::cos(lat[b]) * t * t;
    diagonal = std::max(diagonal, 2.0 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h))));
  }
  const double margin = kGeoidSlope * diagonal + 0.01;
  // A move of one cell along rows and columns at once is at most the diagonal over the shorter side.
  return {shift.lowest - margin, shift.highest + margin,
          kGeoidSlope * diagonal / std::max(1, std::min(x1 - x0, y1 - y0))};
}

Extremes GdalDemRaster::ValueExtremes(const std::vector<double>& cells, int stride, int rows, int x0, int y0, int x1,
                                      int y1) const noexcept {
  Extremes extremes;
  const auto at = [&](int i, int j) {
    return cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(stride) + i];
  };
  // The change between two cells, when both hold heights.
  const auto change = [&](int i0, int j0, int i1, int j1) {
    if (i1 >= stride || j1 >= rows) return 0.0;
    const double a = at(i0, j0), b = at(i1, j1);
    return Classify(a) == Cell::kHeight && Classify(b) == Cell::kHeight ? std::fabs(b - a) : 0.0;
  };
  for (int j = y0; j < y1; ++j) {
    for (int i = x0; i < x1; ++i) {
      if (Classify(at(i, j)) == Cell::kHeight) {
        extremes.Add(at(i, j));
      } else {
        // The surface stops at a cell without a height and starts again past it at any height.
        extremes.rise = kUnbounded;
      }
      // Between the centres of this cell and the three right of and below it, the bilinear surface
      // changes along a row by at most the larger change along its two rows, and so along columns.
      const double alongRows = std::max(change(i, j, i + 1, j), change(i, j + 1, i + 1, j + 1));
      const double alongColumns = std::max(change(i, j, i, j + 1), change(i + 1, j, i + 1, j + 1));
      extremes.rise = std::max(extremes.rise, alongRows + alongColumns);
    }
  }
  return extremes;
}

const GdalDemRaster::Block& GdalDemRaster::BlockAt(int bx, int by) const {
  if (last_ != nullptr && last_->x == bx * kBlock && last_->y == by * kBlock) return *last_;
  const std::int64_t key = KeyOf(bx, by);
  if (const auto kept = blocks_.find(key); kept != blocks_.end()) {
    ages_.splice(ages_.begin(), ages_, kept->second.age);
    last_ = &kept->second;
    return kept->second;
  }
  Block block;
  block.x = bx * kBlock;
  block.y = by * kBlock;
  block.width = std::min(kBlock, width_ - block.x);
  block.height = std::min(kBlock, height_ - block.y);
  Read(block.x, block.y, block.width, block.height, block.cells, block.stride);
  const int rows = static_cast<int>(block.cells.size()) / block.stride;
  const EllipsoidShift shift = ShiftOver(block.x, block.y, block.x + block.width, block.y + block.height);
  Extremes all;
  for (int tj = 0; tj * kTile < block.height; ++tj) {
    for (int ti = 0; ti * kTile < block.width; ++ti) {
      Extremes& tile = block.tiles[static_cast<std::size_t>(tj) * kTilesPerBlock + static_cast<std::size_t>(ti)];
      tile = shift.Of(ValueExtremes(block.cells, block.stride, rows, ti * kTile, tj * kTile,
                                    std::min(block.width, (ti + 1) * kTile), std::min(block.height, (tj + 1) * kTile)));
      all.Add(tile);
    }
  }
  blockExtremes_[key] = all;
  if (blocks_.size() >= kKeptBlocks) {
    blocks_.erase(ages_.back());
    ages_.pop_back();
  }
  ages_.push_front(key);
  block.age = ages_.begin();
  last_ = &blocks_.emplace(key, std::move(block)).first->second;
  return *last_;
}

double GdalDemRaster::CellAt(int i, int j) const {
  const Block& block = BlockAt(i / kBlock, j / kBlock);
  return block.cells[static_cast<std::size_t>(j - block.y) * static_cast<std::size_t>(block.stride) +
                     static_cast<std::size_t>(i - block.x)];
}

Extremes GdalDemRaster::BlockExtremes(int bx, int by) const {
  if (const auto known = blockExtremes_.find(KeyOf(bx, by)); known != blockExtremes_.end()) return known->second;
  BlockAt(bx, by);
  return blockExtremes_.at(KeyOf(bx, by));
}

Extremes GdalDemRaster::SuperBlockExtremes(int sx, int sy) const {
  const std::int64_t key = KeyOf(sx, sy);
  if (const auto known = superBlockExtremes_.find(key); known != superBlockExtremes_.end()) return known->second;
  // Read in one piece; its blocks' extremes are kept too (their cells are not).
  const int x = sx * kSuperBlock, y = sy * kSuperBlock;
  const int width = std::min(kSuperBlock, width_ - x), height = std::min(kSuperBlock, height_ - y);
  std::vector<double> cells;
  int stride = 0;
  Read(x, y, width, height, cells, stride);
  const int rows = static_cast<int>(cells.size()) / stride;
  Extremes all;
  for (int j = 0; j < height; j += kBlock) {
    for (int i = 0; i < width; i += kBlock) {
      const int i1 = std::min(width, i + kBlock), j1 = std::min(height, j + kBlock);
      const Extremes block =
          ShiftOver(x + i, y + j, x + i1, y + j1).Of(ValueExtremes(cells, stride, rows, i, j, i1, j1));
      blockExtremes_.try_emplace(KeyOf((x + i) / kBlock, (y + j) / kBlock), block);
      all.Add(block);
    }
  }
  superBlockExtremes_[key] = all;
  return all;
}

DemBounds GdalDemRaster::BoundsWithin(double x0, double y0, double x1, double y1) const {
  // The cells whose bilinear reach (half a cell past their neighbours' centres) meets the box.
  const auto first = [](double v) { return static_cast<int>(std::floor(std::max(-1.0, v - 0.5))); };
  const auto last = [](double v, int size) {
    return static_cast<int>(std::floor(std::min(double(size), v - 0.5))) + 1;
  };
  const int i0 = std::max(0, first(x0)), i1 = std::min(width_ - 1, last(x1, width_));
  const int j0 = std::max(0, first(y0)), j1 = std::min(height_ - 1, last(y1, height_));
  Extremes bounds;
  if (!(i0 <= i1 && j0 <= j1)) return {bounds.lowest, bounds.highest, bounds.rise};
  // The finest pieces that cover the box in a few: tiles for a box of a few tiles, blocks, else
  // super-blocks.
  const int span = std::max(i1 - i0, j1 - j0) + 1;
  if (span <= 4 * kTile) {
    for (int tj = j0 / kTile; tj <= j1 / kTile; ++tj) {
      for (int ti = i0 / kTile; ti <= i1 / kTile; ++ti) {
        const Block& block = BlockAt(ti / kTilesPerBlock, tj / kTilesPerBlock);
        bounds.Add(block.tiles[static_cast<std::size_t>(tj % kTilesPerBlock) * kTilesPerBlock +
                               static_cast<std::size_t>(ti % kTilesPerBlock)]);
      }
    }
  } else if (span <= 4 * kBlock) {
    for (int bj = j0 / kBlock; bj <= j1 / kBlock; ++bj) {
      for (int bi = i0 / kBlock; bi <= i1 / kBlock; ++bi) bounds.Add(BlockExtremes(bi, bj));
    }
  } else {
    for (int sj = j0 / kSuperBlock; sj <= j1 / kSuperBlock; ++sj) {
      for (int si = i0 / kSuperBlock; si <= i1 / kSuperBlock; ++si) bounds.Add(SuperBlockExtremes(si, sj));
    }
  }
  return {bounds.lowest, bounds.highest, bounds.rise};
}

DemValue GdalDemRaster::ValueAt(double lon, double lat) const {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double x = lon, y = lat, z = 0.0;
  if (!fromWgs84_->Transform(1, &x, &y, &z)) return {DemValue::Kind::kUnplaced, nan, nan, nan};
  // With a vertical reference, z is the DEM's height of the ellipsoid's surface (minus the geoid
  // undulation there): an ellipsoidal height is the DEM's value less z.
  const double ellipsoidInDem = vertical_ ? z : 0.0;
  const double pixel = inverse_[0] + inverse_[1] * x + inverse_[2] * y;
  const double line = inverse_[3] + inverse_[4] * x + inverse_[5] * y;
  // Bilinear between cell centres; within half a cell of the edge, the edge cell's value.
  const double u = pixel - 0.5, v = line - 0.5;
  if (!(u >= -0.5 && v >= -0.5 && u <= width_ - 0.5 && v <= height_ - 0.5)) {
    return {DemValue::Kind::kOutside, nan, pixel, line};
  }
  const int i0 = std::clamp(static_cast<int>(std::floor(u)), 0, std::max(0, width_ - 2));
  const int j0 = std::clamp(static_cast<int>(std::floor(v)), 0, std::max(0, height_ - 2));
  const double a = std::clamp(u - i0, 0.0, 1.0), b = std::clamp(v - j0, 0.0, 1.0);
  double value = 0.0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const double weight = (i == 0 ? 1.0 - a : a) * (j == 0 ? 1.0 - b : b);
      if (weight == 0.0) continue;
      const double c = CellAt(std::min(i0 + i, width_ - 1), std::min(j0 + j, height_ - 1));
      switch (Classify(c)) {
        case Cell::kNoData:
          return {DemValue::Kind::kNoData, nan, pixel, line};
        case Cell::kOutOfRange:
          return {DemValue::Kind::kOutOfRange, c, pixel, line};
        case Cell::kHeight:
          value += weight * c;
          break;
      }
    }
  }
  return {DemValue::Kind::kHeight, value - ellipsoidInDem, pixel, line};
}

std::unique_ptr<DemRaster> OpenDem(const std::filesystem::path& file, double lowest, double highest) {
  return std::make_unique<GdalDemRaster>(file, lowest, highest);
}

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

extern "C" const gdal_part::Calls* pleiades_host_gdal_calls_4() noexcept { return &gdal_part::kCalls; }
