// The RPC model of a scene (RPC_*.XML beside its product document), evaluated by GDAL's RPC
// transformer, with image points in the scene document's own ROW/COL numbering whatever the RPC's.
//
// The numberings that meet here (the document's ROW/COL, each profile's RPC numbering, GDAL's
// pixel/line and what its transformer takes) are stated in host/rpc/pixel_numbering.h; tests pin
// each profile's against the simulator's truth in both directions.
#ifndef PLEIADES_HOST_RPC_RPC_MODEL_H
#define PLEIADES_HOST_RPC_RPC_MODEL_H

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/rpc/pixel_numbering.h"

namespace rpc {

struct RpcImagePoint {
  double row, col;  // the document's ROW/COL numbering
};

struct RpcGroundPoint {
  double lonDeg, latDeg, height;  // geodetic degrees, metres above the WGS84 ellipsoid
};

struct RpcImagePointAtHeight {
  double row, col, height;  // the document's ROW/COL numbering, metres above the ellipsoid
};

// One RPC model. Its calls may come from several threads at once (GDAL's transformer is used under
// a lock of the model's own).
class RpcModel {
 public:
  // Reads the RPC document whose bytes are given (with the DIMAP library's reader; the caller reads
  // the file, as it reads every file it is given), path being the name it goes by, and makes its
  // transformer, through the GDAL part (host/gdal_part), which the first model loads. Throws
  // std::runtime_error naming path when the document does not parse, its profile has no known
  // numbering, or GDAL refuses the coefficients; gdal_part::LoadError when the GDAL part cannot be
  // loaded.
  static RpcModel Read(std::string_view bytes, const std::filesystem::path& path);

  RpcModel(RpcModel&&) noexcept;
  RpcModel& operator=(RpcModel&&) noexcept;
  ~RpcModel();

  const std::string& Profile() const;
  const std::filesystem::path& Path() const;

  // Where the ground point (geodetic degrees, metres above the WGS84 ellipsoid) lies in the
  // image. Throws std::runtime_error when GDAL's transformer fails on it. Like GDAL, it
  // extrapolates beyond the model's validity domains: what lies far outside is the caller's call.
  RpcImagePoint GroundToImage(double lonDeg, double latDeg, double height) const;
  // The ground point {lon, lat} (degrees) of image point (row, col) at that height, by GDAL's
  // iterative inversion of the ground-to-image functions. Throws std::runtime_error when it
  // does not converge.
  std::pair<double, double> ImageToGround(double row, double col, double height) const;

  // The same for many points in one call of GDAL's transformer; a point it fails on gets NaN.
  std::vector<RpcImagePoint> GroundToImage(std::span<const RpcGroundPoint> points) const;
  std::vector<std::pair<double, double>> ImageToGround(std::span<const RpcImagePointAtHeight> points) const;

 private:
  struct State;
  explicit RpcModel(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rpc

#endif  // PLEIADES_HOST_RPC_RPC_MODEL_H
