// The RPC model of a scene (RPC_*.XML beside its product document), evaluated by GDAL's RPC
// transformer, with image points in the scene document's own ROW/COL numbering whatever the RPC's.
//
// Numberings of the same pixel that meet here:
// - the document's ROW/COL (the numbering of its frame vertices): 1 at the centre of the first pixel;
// - each profile's RPC lines and samples: PHR counts like ROW/COL, PNEO puts 0 at the centre of the
//   first pixel;
// - GDAL's pixel/line: from the corner of the first pixel, its centre at 0.5 (ROW - 0.5);
// - what GDAL's RPC transformer gives and takes: the RPC's own line/sample plus 0.5, since it reads
//   every RPC as zero-based. For a PNEO RPC that is GDAL's pixel/line; for a PHR RPC one pixel more.
// The constants below are the one place these offsets are stated; tests pin each profile's
// against the simulator's truth in both directions.
#ifndef PLEIADES_HOST_RPC_RPC_MODEL_H
#define PLEIADES_HOST_RPC_RPC_MODEL_H

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rpc {

// GDAL's pixel/line of a pixel centre minus its ROW/COL.
inline constexpr double kGdalPixelMinusDocument = -0.5;
// What GDAL's RPC transformer gives for a point minus what the RPC's own functions give.
inline constexpr double kTransformerMinusRpc = 0.5;

// How one profile's RPC numbers a pixel, against the document's ROW/COL.
struct ProfileNumbering {
  std::string_view profile;         // METADATA_PROFILE
  double rpcMinusDocument;          // the RPC's line (sample) minus the document's ROW (COL)
  double transformerMinusDocument;  // GDAL's transformer's line (pixel) minus ROW (COL)
};

inline constexpr ProfileNumbering kPhrNumbering{"PHR_SENSOR", 0.0, 0.0 + kTransformerMinusRpc};
inline constexpr ProfileNumbering kPneoNumbering{"PNEO_SENSOR", -1.0, -1.0 + kTransformerMinusRpc};
static_assert(kPneoNumbering.transformerMinusDocument == kGdalPixelMinusDocument,
              "GDAL reads a PNEO RPC in its own pixel/line");

// The numbering of a profile; throws std::runtime_error for a profile with no known numbering.
const ProfileNumbering& NumberingOf(std::string_view profile);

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
