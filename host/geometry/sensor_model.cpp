#include "host/geometry/sensor_model.h"

#include <algorithm>
#include <cmath>

namespace geometry {

namespace {

constexpr int kWindow = 8;
// Below this |cos angle2| the three angles no longer fix the attitude well enough to rebuild it.
constexpr double kSmallestCosAngle2 = 1e-3;

bool Finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

Vector3 Rotate(const Matrix3& m, const Vector3& v) noexcept {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Vector3 RotateBack(const Matrix3& m, const Vector3& v) noexcept {
  return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
          m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

// In: a model, a time. Out: state at that time. Result: false when the time lies outside the samples.
bool StateAtTime(const SensorModel& model, double t, SatelliteState& state) noexcept {
  const std::vector<ModelSample>& samples = model.samples;
  const auto count = static_cast<int>(samples.size());
  if (!(t >= samples.front().time && t <= samples.back().time)) return false;
  // The nearest sample, then the window of 8 with it at its fifth place, kept inside the list.
  const auto after = std::lower_bound(samples.begin(), samples.end(), t,
                                      [](const ModelSample& s, double time) { return s.time < time; });
  int nearest = static_cast<int>(after - samples.begin());
  if (nearest == count || (nearest > 0 && t - samples[nearest - 1].time <= samples[nearest].time - t)) --nearest;
  const int start = std::clamp(nearest - kWindow / 2, 0, count - kWindow);
  const std::array<double, 8>& denominators = model.windowDenominators[start];
  double differences[kWindow];
  for (int j = 0; j < kWindow; ++j) differences[j] = t - samples[start + j].time;
  state = SatelliteState{t, {0, 0, 0}, {0, 0, 0}, {}};
  Quaternion q = {0, 0, 0, 0};
  for (int j = 0; j < kWindow; ++j) {
    double w = 1.0;
    for (int m = 0; m < kWindow; ++m) {
      if (m != j) w *= differences[m];
    }
    w /= denominators[j];
    const ModelSample& s = samples[start + j];
    for (int k = 0; k < 3; ++k) {
      state.position[k] += w * s.position[k];
      state.velocity[k] += w * s.velocity[k];
    }
    for (int k = 0; k < 4; ++k) q[k] += w * s.attitude[k];
  }
  state.attitude = QuaternionMatrix(q);  // normalises
  return true;
}

bool StateAtRowNoThrow(const SensorModel& model, double row, SatelliteState& state) noexcept {
  return StateAtTime(model, row * model.linePeriod, state);
}

bool InsideImage(const SensorModel& model, double row, double col) noexcept {
  return row >= -0.5 && row <= model.rows - 0.5 && col >= -0.5 && col <= model.columns - 0.5;
}

}  // namespace

SensorModel MakeSensorModel(const GenericParameters& record) {
  if (record.samples == nullptr || record.sampleCount < kWindow) {
    throw GeometryError("the record holds fewer than 8 samples");
  }
  if (record.lookAngleCoeffs == nullptr || record.lookAngleCoeffCount < 6) {
    throw GeometryError("the record holds no look-angle coefficients");
  }
  if (!(record.linePeriod > 0.0) || !std::isfinite(record.linePeriod) || record.rows <= 0 || record.columns <= 0) {
    throw GeometryError("the record's line period or image size is not positive");
  }
  const double* t = record.pixelToFocalPlane;
  const double* l = record.lookAngleCoeffs;
  const double f = record.focalLength;
  if (!(f > 0.0) || !std::isfinite(f) || !Finite({t, 6}) || !Finite({l, 6})) {
    throw GeometryError("the record's camera (focal length, pixel transform, look angles) is not usable");
  }
  SensorModel model;
  model.rows = record.rows;
  model.columns = record.columns;
  model.linePeriod = record.linePeriod;
  // x = T0 c + T2; tan psi_x = (x - (L1 + L2 x)) / f; tan psi_y = (L4 + L5 x) / f, as a + b c.
  model.lookX0 = ((1.0 - l[2]) * t[2] - l[1]) / f;
  model.lookX1 = (1.0 - l[2]) * t[0] / f;
  model.lookY0 = (l[4] + l[5] * t[2]) / f;
  model.lookY1 = l[5] * t[0] / f;

  model.samples.reserve(record.sampleCount);
  for (int32_t k = 0; k < record.sampleCount; ++k) {
    const GenericSample& s = record.samples[k];
    if (!Finite(std::span<const double>(&s.relTime, 10))) {
      throw GeometryError("sample " + std::to_string(k) + " of the record holds a value that is not finite");
    }
    if (k > 0 && !(s.relTime > record.samples[k - 1].relTime)) {
      throw GeometryError("the record's sample times do not increase at sample " + std::to_string(k));
    }
    if (!(std::fabs(std::cos(s.angle2)) >= kSmallestCosAngle2)) {
      throw GeometryError("the attitude angles of sample " + std::to_string(k) +
                          " do not fix the attitude (angle2 is too near +-90 degrees)");
    }
    Quaternion q = QuaternionOfMatrix(MatrixOfAngles({s.angle1, s.angle2, s.angle3}));
    if (!model.samples.empty()) {
      const Quaternion& before = model.samples.back().attitude;
      if (q[0] * before[0] + q[1] * before[1] + q[2] * before[2] + q[3] * before[3] < 0.0) {
        for (double& v : q) v = -v;
      }
    }
    model.samples.push_back({s.relTime, {s.posX, s.posY, s.posZ}, {s.velX, s.velY, s.velZ}, q});
  }
  const auto count = static_cast<int>(model.samples.size());
  model.windowDenominators.resize(count - kWindow + 1);
  for (int start = 0; start + kWindow <= count; ++start) {
    for (int j = 0; j < kWindow; ++j) {
      double d = 1.0;
      for (int m = 0; m < kWindow; ++m) {
        if (m != j) d *= model.samples[start + j].time - model.samples[start + m].time;
      }
      model.windowDenominators[start][j] = d;
    }
  }
  return model;
}

SatelliteState StateAtRow(const SensorModel& model, double row) {
  SatelliteState state;
  if (!StateAtRowNoThrow(model, row, state)) {
    throw GeometryError("row " + std::to_string(row) + " lies outside the record's samples");
  }
  return state;
}

Vector3 SatelliteLineOfSight(const SensorModel& model, double col) noexcept {
  const double tanX = model.lookX0 + model.lookX1 * col;
  const double tanY = model.lookY0 + model.lookY1 * col;
  const double n = std::sqrt(tanX * tanX + tanY * tanY + 1.0);
  return {tanY / n, -tanX / n, 1.0 / n};
}

namespace {

// In: a state, a column, a height. Out: location. Result: false when the line misses the ellipsoid.
bool LocateFromState(const SensorModel& model, const SatelliteState& state, double col, double height,
                     GroundLocation& location) noexcept {
  const Vector3 lineOfSight = Rotate(state.attitude, SatelliteLineOfSight(model, col));
  const std::optional<Vector3> ground = IntersectAtHeight(state.position, lineOfSight, height);
  if (!ground) return false;
  const Geodetic g = GeodeticOf(*ground);
  location = {g.lon, g.lat, height, *ground, state.position, lineOfSight};
  return true;
}

}  // namespace

GroundLocation ImageToGround(const SensorModel& model, double row, double col, double height) {
  if (!InsideImage(model, row, col)) {
    throw GeometryError("the image point lies outside the image (" + std::to_string(model.rows) + " rows, " +
                        std::to_string(model.columns) + " columns)");
  }
  SatelliteState state;
  GroundLocation location;
  if (!StateAtRowNoThrow(model, row, state)) throw GeometryError("the row lies outside the record's samples");
  if (!LocateFromState(model, state, col, height, location)) {
    throw GeometryError("the line of sight misses the ellipsoid raised by the height");
  }
  return location;
}

std::vector<BatchGround> ImageToGroundBatch(const SensorModel& model, std::span<const std::array<double, 2>> points,
                                            double height) {
  std::vector<BatchGround> out(points.size());
  SatelliteState state;
  double stateRow = std::nan("");
  bool stateOk = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double row = points[i][0], col = points[i][1];
    out[i] = {std::nan(""), std::nan(""), false};
    if (!InsideImage(model, row, col)) continue;
    if (row != stateRow) {
      stateOk = StateAtRowNoThrow(model, row, state);
      stateRow = row;
    }
    GroundLocation location;
    if (stateOk && LocateFromState(model, state, col, height, location)) out[i] = {location.lon, location.lat, true};
  }
  return out;
}

namespace {

// The look-angle misclosure of ground point p seen from the state at column col: the satellite-frame
// direction to p against the line of sight of col, as the two tangents (psi_y, -psi_x).
bool Misclosure(const SensorModel& model, const SatelliteState& state, const Vector3& p, double col,
                double f[2]) noexcept {
  const Vector3 v =
      RotateBack(state.attitude, {p[0] - state.position[0], p[1] - state.position[1], p[2] - state.position[2]});
  if (!(v[2] > 0.0)) return false;  // behind the instrument
  f[0] = v[0] / v[2] - (model.lookY0 + model.lookY1 * col);
  f[1] = v[1] / v[2] + (model.lookX0 + model.lookX1 * col);
  return true;
}

}  // namespace

ImageLocation GroundToImage(const SensorModel& model, double lon, double lat, double height, double margin) {
  if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(height) || std::fabs(lat) > 90.0) {
    throw GeometryError("the ground point is not a finite geodetic point");
  }
  const Vector3 p = CartesianOf({lon, lat, height});
  // The rows whose times the samples cover.
  const double firstRow = model.samples.front().time / model.linePeriod;
  const double lastRow = model.samples.back().time / model.linePeriod;
  double row = 0.5 * (model.rows - 1), col = 0.5 * (model.columns - 1);
  // Newton on the two look-angle misclosures: the derivative along the columns is the look angles'
  // own slope, the one along the rows a difference over one row, taken again while the steps are
  // long and kept once they are short (the satellite's sweep changes slowly along the scene).
  const double dCol0 = -model.lookY1, dCol1 = model.lookX1;
  double dRow0 = 0.0, dRow1 = 0.0;
  bool difference = true;
  int heldAtEnd = 0;
  ImageLocation result{row, col, 0, std::nan("")};
  constexpr int kMaxIterations = 30;
  constexpr char kUnseen[] = "no line of the scene sees the ground point";
  for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
    SatelliteState state;
    double f[2];
    if (!StateAtRowNoThrow(model, row, state) || !Misclosure(model, state, p, col, f)) {
      throw GeometryError(std::string(kUnseen) + " (it lies behind the instrument)");
    }
    if (difference) {
      SatelliteState next;
      double g[2];
      const double step = row + 1.0 <= lastRow ? 1.0 : -1.0;
      if (!StateAtRowNoThrow(model, row + step, next) || !Misclosure(model, next, p, col, g)) {
        throw GeometryError(std::string(kUnseen) + " (it lies behind the instrument)");
      }
      dRow0 = (g[0] - f[0]) / step;
      dRow1 = (g[1] - f[1]) / step;
    }
    const double det = dRow0 * dCol1 - dRow1 * dCol0;
    if (!(std::fabs(det) > 0.0)) throw GeometryError("the model's lines of sight do not sweep the ground");
    const double dr = -(f[0] * dCol1 - f[1] * dCol0) / det;
    const double dc = -(dRow0 * f[1] - dRow1 * f[0]) / det;
    row += dr;
    col += dc;
    result = {row, col, iteration, std::hypot(dr, dc)};
    if (!std::isfinite(row) || !std::isfinite(col)) throw GeometryError("the ground-to-image iteration diverged");
    // A long first step may overshoot the samples: it is held at their end, and a point that keeps
    // pulling the row out of them lies before or after the scene.
    if (row < firstRow || row > lastRow) {
      if (++heldAtEnd == 3) throw GeometryError(std::string(kUnseen) + " (it lies before or after the scene)");
      row = std::clamp(row, firstRow, lastRow);
      difference = true;
      continue;
    }
    difference = std::fabs(dr) > 1.0;
    // Rounding leaves about 1e-9 pixel of noise in the misclosures.
    if (result.misclosure < 1e-8) break;
  }
  if (!(result.misclosure < 1e-6)) throw GeometryError("the ground-to-image iteration did not settle");
  // A point on the image's very edge stays on it, whatever the iteration's last rounding.
  margin += 1e-6;
  if (row < -0.5 - margin || row > model.rows - 0.5 + margin) {
    throw GeometryError(std::string(kUnseen) + " (it lies before or after the scene)");
  }
  if (col < -0.5 - margin || col > model.columns - 0.5 + margin) {
    throw GeometryError(std::string(kUnseen) + " (it lies beside the scene, outside its columns)");
  }
  return result;
}

}  // namespace geometry
