// The host's calls into GDAL: the RPC transformer (check --geometry, info --geometry), the DEM
// rasters (locate, project --dem) and the coordinate systems of ground control points (refine). They live in a module
// of their own, libpleiades-host-gdal.so, which the program loads with dlopen the first time a command needs one of
// them, so that the program does not link GDAL: GDAL brings over a hundred libraries, whose loading would otherwise be
// most of the start of every run, --version and check --quick included.
//
// The module is looked for as the plug-in is: beside the running program (where the build puts
// it), else in the installed program's private library folder, found from the program's own place;
// no path of the build is compiled in. It is loaded once for the process (whatever threads ask at
// once) and never unloaded: the objects it makes run its code until the process ends. The module and
// the program are one build with one C++ runtime, so what the module throws (GeometryError,
// std::runtime_error) is caught in the program as it is thrown.
//
// A program that links the calls instead (tests and benchmarks: pleiades_gdal_linked) uses those and
// loads no module.
#ifndef PLEIADES_HOST_GDAL_PART_GDAL_PART_H
#define PLEIADES_HOST_GDAL_PART_GDAL_PART_H

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zkdimap {
struct RpcCoefficients;
}

namespace gdal_part {

// GDAL's RPC transformer of one model. Not for several threads at once.
class RpcTransformer {
 public:
  virtual ~RpcTransformer() = default;
  // GDALRPCTransform of count points in place: ground to image (x, y, z: lon, lat, height to
  // pixel, line, height, in the transformer's own numbering), or image to ground. success[i] is 0
  // for a point it fails on.
  virtual void Transform(bool groundToImage, int count, double* x, double* y, double* z, int* success) = 0;
};

// What a DEM holds at one place.
struct DemValue {
  enum class Kind {
    kHeight,      // a height: the bilinear value of the four cells around the place
    kOutside,     // the place lies outside the DEM's cells
    kUnplaced,    // the DEM's coordinate system cannot place it
    kNoData,      // a cell it needs is the band's no-data value or not a number
    kOutOfRange,  // a cell it needs holds a value outside the DEM's limits, and is no no-data value
  };
  Kind kind;
  // kHeight: the ellipsoidal height; kOutOfRange: the cell's own value.
  double value;
  // The place on the DEM's grid, in cells from the outer corner of its first one (GDAL's pixel and
  // line); NaN when unplaced.
  double x, y;
};

// The lowest and highest ellipsoidal heights the DEM's bilinear surface may take over a part of its
// grid, lowest > highest when no cell there holds a height; and the most it may rise there (metres)
// over a move of one cell along the grid's rows and columns at once.
struct DemBounds {
  double lowest, highest, rise;
};

// A DEM raster GDAL opens (geometry/heights.h tells what it gives). Its cells are read in blocks,
// when first needed, and the last ones read are kept. Not for several threads at once.
class DemRaster {
 public:
  virtual ~DemRaster() = default;
  // What the DEM holds at lon, lat (WGS84 degrees). Throws geometry::GeometryError when the DEM
  // cannot be read.
  virtual DemValue ValueAt(double lon, double lat) const = 0;
  // Bounds that hold for the surface over the grid's box [x0, x1] x [y0, y1] (cells, as DemValue's
  // x and y), from the extremes of the pieces of the grid that reach into it (tiles of 8 x 8 cells,
  // blocks of 64 x 64 or of 512 x 512, the finest that cover the box in a few): exact for the cells'
  // values, widened by what a geoid may change across a piece. Throws as ValueAt.
  virtual DemBounds BoundsWithin(double x0, double y0, double x1, double y1) const = 0;
  // The grid's size in cells.
  virtual int Width() const noexcept = 0;
  virtual int Height() const noexcept = 0;
};

// Points of one coordinate system turned into WGS84 geographic 3D (EPSG:4979) by PROJ. Not for
// several threads at once.
class GroundTransform {
 public:
  virtual ~GroundTransform() = default;
  // In: x, y, z in the system, its easting (or longitude) first whatever the order its authority
  // gives its axes; without a vertical part, z is taken as a height above the ellipsoid. Out: lon,
  // lat (degrees) and the height above the WGS84 ellipsoid (metres). Throws geometry::GeometryError
  // when PROJ cannot turn the point.
  virtual std::array<double, 3> ToWgs84(double x, double y, double z) const = 0;
};

// The program's rule for text bound for a terminal (TerminalText of host/program/shown_names.h).
using TerminalRule = std::string (*)(std::string_view text);

// What the module gives.
struct Calls {
  // The transformer of an RPC model's coefficients, inverting image to ground down to threshold
  // pixels, with heights from band 1 of the raster dem (GDAL's RPC_DEM, bilinear) unless it is
  // empty; null when GDAL refuses them.
  std::unique_ptr<RpcTransformer> (*rpcTransformer)(const zkdimap::RpcCoefficients& coefficients, double threshold,
                                                    const std::filesystem::path& dem);
  // Band 1 of the raster at file, whose cells hold no height outside lowest .. highest (the DEM's own
  // values). Throws geometry::GeometryError when it does not open as a raster, has no coordinate
  // system or no geotransform, or its coordinate system cannot be reached from WGS84.
  std::unique_ptr<DemRaster> (*openDem)(const std::filesystem::path& file, double lowest, double highest);
  // From then on, the warnings and errors that GDAL (and PROJ through it) writes to standard error
  // go through rule first, and are otherwise written as GDAL writes them: the names of files in
  // them may hold control characters.
  void (*showMessagesThrough)(TerminalRule rule);
  // The transform of the coordinate system a user names as PROJ knows it ("EPSG:4326+5773", WKT, a
  // PROJ string; never a file or a network resource). Throws geometry::GeometryError when PROJ does
  // not know it or it cannot be reached from WGS84.
  std::unique_ptr<GroundTransform> (*groundTransform)(const std::string& system);
};

// The module cannot be found or loaded; what() is "cannot load the GDAL part FILE: why".
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The calls: the linked ones, else the module's, loaded at the first call. Throws LoadError, and
// tries again at the next call, when the module cannot be loaded.
const Calls& Get();

// The calls a program links (pleiades_gdal_linked), used from then on instead of the module's.
void UseLinked(const Calls& calls) noexcept;

// The rule GDAL's messages go through (Calls::showMessagesThrough), given to the calls when Get first
// gives them; called before that. Without it they are written as GDAL writes them.
void ShowMessagesThrough(TerminalRule rule) noexcept;

}  // namespace gdal_part

// The module's one entry point: its calls. The name carries the version of Calls; a change of
// Calls changes it, so that a module of another build is refused by name.
extern "C" const gdal_part::Calls* pleiades_host_gdal_calls_4() noexcept;

namespace gdal_part {
inline constexpr char kEntryPoint[] = "pleiades_host_gdal_calls_4";
}  // namespace gdal_part

#endif  // PLEIADES_HOST_GDAL_PART_GDAL_PART_H
