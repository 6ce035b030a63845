/*
 * Evaluates a scene's RPC document in both directions through GDAL's transformer. Read parses the
 * bytes, finds the profile's pixel numbering and makes the transformer, and the model keeps all
 * three results in its State. Each projection then adds or removes the numbering's shift around
 * State::Transform, which serialises the calls. In the transformer's arrays x is longitude or
 * column and y is latitude or row, so image results are swapped into row, col order.
 */
#include "host/rpc/rpc_model.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

#include "dimap/rpc_document.h"
#include "host/gdal_part/gdal_part.h"

namespace rpc {
namespace {

// GDAL's transformer stops iterating image to ground once its ground-to-image misclosure is below
// this (pixels); its own default, 0.1 pixel, is far coarser than the model.
constexpr double kInversionThreshold = 1e-8;

}  // namespace

// The match is exact, and an unknown profile throws rather than falling back to a default, which
// could shift image points unnoticed.
const ProfileNumbering& NumberingOf(std::string_view profile) {
  for (const ProfileNumbering* numbering : {&kPhrNumbering, &kPneoNumbering})
    if (numbering->profile == profile) return *numbering;
  throw std::runtime_error("no known pixel numbering for RPC models of the profile \"" + std::string(profile) + "\"");
}

// Lives on the heap behind a unique_ptr, which lets RpcModel be moved although a std::mutex cannot
// be.
struct RpcModel::State {
  std::filesystem::path path;
  std::string profile;
  ProfileNumbering numbering;
  std::unique_ptr<gdal_part::RpcTransformer> transformer;
  std::mutex lock;  // GDAL does not promise that one transformer serves several threads at once

  // Works in place: x, y and z are inputs and are overwritten with the results, and success gets
  // one flag per point. The lock is held for the whole batch.
  void Transform(bool groundToImage, int count, double* x, double* y, double* z, int* success) {
    const std::lock_guard<std::mutex> guard(lock);
    transformer->Transform(groundToImage, count, x, y, z, success);
  }
};

RpcModel::RpcModel(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here because State is incomplete in the header. A
// moved-from model holds no State and may only be assigned to or destroyed.
RpcModel::RpcModel(RpcModel&&) noexcept = default;
RpcModel& RpcModel::operator=(RpcModel&&) noexcept = default;
RpcModel::~RpcModel() = default;

RpcModel RpcModel::Read(std::string_view bytes, const std::filesystem::path& path) {
  const zkdimap::RpcCoefficients coefficients = zkdimap::ReadRpcDocument(bytes, path.string());
  auto state = std::make_unique<State>();
  state->path = path;
  state->profile = coefficients.profile;
  // Looked up before the GDAL part is asked for, so an unknown profile fails without loading it.
  state->numbering = NumberingOf(coefficients.profile);
  state->transformer = gdal_part::Get().rpcTransformer(coefficients, kInversionThreshold, {});
  if (!state->transformer)
    throw std::runtime_error("RPC document " + path.string() + ": GDAL's RPC transformer refuses its coefficients");
  return RpcModel(std::move(state));
}

const std::string& RpcModel::Profile() const { return state_->profile; }
const std::filesystem::path& RpcModel::Path() const { return state_->path; }

RpcImagePoint RpcModel::GroundToImage(double lonDeg, double latDeg, double height) const {
  double x = lonDeg, y = latDeg, z = height;
  int success = 0;
  state_->Transform(true, 1, &x, &y, &z, &success);
  if (!success)
    throw std::runtime_error("RPC model " + state_->path.string() + ": GDAL cannot project lon " +
                             std::to_string(lonDeg) + ", lat " + std::to_string(latDeg) + ", height " +
                             std::to_string(height));
  // The shift is transformer minus document, so it is subtracted from results and added to inputs.
  // With a shift of 0.5, a returned y of 10.5 is row 10.
  const double shift = state_->numbering.transformerMinusDocument;
  return {y - shift, x - shift};
}

std::pair<double, double> RpcModel::ImageToGround(double row, double col, double height) const {
  const double shift = state_->numbering.transformerMinusDocument;
  double x = col + shift, y = row + shift, z = height;
  int success = 0;
  state_->Transform(false, 1, &x, &y, &z, &success);
  if (!success)
    throw std::runtime_error("RPC model " + state_->path.string() + ": GDAL cannot locate row " + std::to_string(row) +
                             ", col " + std::to_string(col) + ", height " + std::to_string(height));
  return {x, y};
}

// Results keep the order of the points. A failed point does not throw as in the single-point call,
// so callers must test for NaN with std::isnan, not by comparison.
std::vector<RpcImagePoint> RpcModel::GroundToImage(std::span<const RpcGroundPoint> points) const {
  const size_t n = points.size();
  std::vector<double> x(n), y(n), z(n);
  std::vector<int> success(n, 0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = points[i].lonDeg;
    y[i] = points[i].latDeg;
    z[i] = points[i].height;
  }
  // An empty span skips GDAL and gives an empty result. The count is narrowed to int, so a batch
  // must not exceed INT_MAX points.
  if (n > 0) state_->Transform(true, static_cast<int>(n), x.data(), y.data(), z.data(), success.data());
  const double shift = state_->numbering.transformerMinusDocument;
  std::vector<RpcImagePoint> image(n);
  for (size_t i = 0; i < n; ++i)
    image[i] = success[i] ? RpcImagePoint{y[i] - shift, x[i] - shift} : RpcImagePoint{std::nan(""), std::nan("")};
  return image;
}

// Pairs come back as {lon, lat}, x first, unlike the row, col order of image points.
std::vector<std::pair<double, double>> RpcModel::ImageToGround(std::span<const RpcImagePointAtHeight> points) const {
  const size_t n = points.size();
  const double shift = state_->numbering.transformerMinusDocument;
  std::vector<double> x(n), y(n), z(n);
  std::vector<int> success(n, 0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = points[i].col + shift;
    y[i] = points[i].row + shift;
    z[i] = points[i].height;
  }
  if (n > 0) state_->Transform(false, static_cast<int>(n), x.data(), y.data(), z.data(), success.data());
  std::vector<std::pair<double, double>> ground(n);
  for (size_t i = 0; i < n; ++i) ground[i] = success[i] ? std::pair{x[i], y[i]} : std::pair{std::nan(""), std::nan("")};
  return ground;
}

}  // namespace rpc
