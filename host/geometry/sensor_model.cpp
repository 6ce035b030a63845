#include "host/geometry/sensor_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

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

// In: a model, a time within its samples. Result: the first sample of the interpolation window at t:
// the nearest sample, first guessed from the mean step, then moved to the true nearest one, at the
// window's fifth place, the window of kWindow kept inside the list.
int WindowStart(const SensorModel& model, double t) noexcept {
  const std::vector<ModelSample>& samples = model.samples;
  const auto count = static_cast<int>(samples.size());
  int nearest = std::clamp(static_cast<int>(std::lround((t - model.firstTime) / model.sampleStep)), 0, count - 1);
  while (nearest > 0 && t - samples[nearest - 1].time <= samples[nearest].time - t) --nearest;
  while (nearest + 1 < count && samples[nearest + 1].time - t < t - samples[nearest].time) ++nearest;
  return std::clamp(nearest - kWindow / 2, 0, count - kWindow);
}

// In: a model, a time; whether the velocity is wanted. Out: state at that time (its velocity zero
// when not wanted). Result: false when the time lies outside the samples.
bool StateAtTime(const SensorModel& model, double t, SatelliteState& state, bool velocity = true) noexcept {
  const std::vector<ModelSample>& samples = model.samples;
  if (!(t >= samples.front().time && t <= samples.back().time)) return false;
  const int start = WindowStart(model, t);
  const ModelSample* window = samples.data() + start;
  const std::array<double, 8>& reciprocals = model.windowWeights[start];
  // Lagrange weights from products of the differences before and after each sample.
  double differences[kWindow], before[kWindow], w[kWindow];
  for (int j = 0; j < kWindow; ++j) differences[j] = t - window[j].time;
  double product = 1.0;
  for (int j = 0; j < kWindow; ++j) {
    before[j] = product;
    product *= differences[j];
  }
  product = 1.0;
  for (int j = kWindow - 1; j >= 0; --j) {
    w[j] = before[j] * product * reciprocals[j];
    product *= differences[j];
  }
  std::array<double, 10> sum{};
  const int values = velocity ? 10 : 7;
  for (int j = 0; j < kWindow; ++j) {
    const double* v = window[j].values.data();
    for (int k = 0; k < values; ++k) sum[k] += w[j] * v[k];
  }
  state.time = t;
  state.position = {sum[0], sum[1], sum[2]};
  state.velocity = {sum[7], sum[8], sum[9]};
  state.attitude = QuaternionMatrix({sum[3], sum[4], sum[5], sum[6]});  // normalises
  return true;
}

// The rates of change in time of a state's position and attitude matrix.
struct StateRates {
  Vector3 position;
  Matrix3 attitude;
};

// In: a model, a time. Out: the position and attitude there (state, without velocity) and their
// derivatives in time, of the same interpolation: the Lagrange weights are carried with their
// derivatives, and the matrix's derivative follows the normalised quaternion's. Result: false when
// the time lies outside the samples.
bool StateAndRatesAtTime(const SensorModel& model, double t, SatelliteState& state, StateRates& rates) noexcept {
  const std::vector<ModelSample>& samples = model.samples;
  if (!(t >= samples.front().time && t <= samples.back().time)) return false;
  const int start = WindowStart(model, t);
  const ModelSample* window = samples.data() + start;
  const std::array<double, 8>& reciprocals = model.windowWeights[start];
  // Products of (t - t_m) with their derivatives, before and after each sample.
  double differences[kWindow], before[kWindow], beforeRate[kWindow], w[kWindow], wRate[kWindow];
  for (int j = 0; j < kWindow; ++j) differences[j] = t - window[j].time;
  double product = 1.0, productRate = 0.0;
  for (int j = 0; j < kWindow; ++j) {
    before[j] = product;
    beforeRate[j] = productRate;
    productRate = productRate * differences[j] + product;
    product *= differences[j];
  }
  product = 1.0;
  productRate = 0.0;
  for (int j = kWindow - 1; j >= 0; --j) {
    w[j] = before[j] * product * reciprocals[j];
    wRate[j] = (beforeRate[j] * product + before[j] * productRate) * reciprocals[j];
    productRate = productRate * differences[j] + product;
    product *= differences[j];
  }
  std::array<double, 7> sum{}, sumRate{};
  for (int j = 0; j < kWindow; ++j) {
    const double* v = window[j].values.data();
    for (int k = 0; k < 7; ++k) {
      sum[k] += w[j] * v[k];
      sumRate[k] += wRate[j] * v[k];
    }
  }
  state.time = t;
  state.position = {sum[0], sum[1], sum[2]};
  state.velocity = {0.0, 0.0, 0.0};
  rates.position = {sumRate[0], sumRate[1], sumRate[2]};
  // R = I + s X(q), s = 2 / |q|^2, X the quadratic forms of QuaternionMatrix.
  const double a = sum[3], b = sum[4], c = sum[5], d = sum[6];
  const double da = sumRate[3], db = sumRate[4], dc = sumRate[5], dd = sumRate[6];
  const double n2 = a * a + b * b + c * c + d * d;
  const double sc = 2.0 / n2;
  const double dsc = -sc * 2.0 * (a * da + b * db + c * dc + d * dd) / n2;
  const Matrix3 x = {-(c * c + d * d), b * c - a * d, b * d + a * c, b * c + a * d,   -(b * b + d * d),
                     c * d - a * b,    b * d - a * c, c * d + a * b, -(b * b + c * c)};
  const Matrix3 dx = {
      -2.0 * (c * dc + d * dd),          db * c + b * dc - da * d - a * dd, db * d + b * dd + da * c + a * dc,
      db * c + b * dc + da * d + a * dd, -2.0 * (b * db + d * dd),          dc * d + c * dd - da * b - a * db,
      db * d + b * dd - da * c - a * dc, dc * d + c * dd + da * b + a * db, -2.0 * (b * db + c * dc)};
  for (int e = 0; e < 9; ++e) {
    state.attitude[e] = (e % 4 == 0 ? 1.0 : 0.0) + sc * x[e];
    rates.attitude[e] = dsc * x[e] + sc * dx[e];
  }
  return true;
}

bool StateAtRowNoThrow(const SensorModel& model, double row, SatelliteState& state, bool velocity = true) noexcept {
  return StateAtTime(model, row * model.linePeriod, state, velocity);
}

bool InsideImage(const SensorModel& model, double row, double col, double margin = 0.0) noexcept {
  const double edge = 0.5 + margin;
  return row >= -edge && row <= model.rows - 1 + edge && col >= -edge && col <= model.columns - 1 + edge;
}

bool Covered(const SensorModel& model, double row) noexcept {
  return !model.coveredRows || (row >= model.coveredRows->first && row <= model.coveredRows->last);
}

// A row as a refusal names it: a whole number as it is, another with two decimals (so that one just
// past a whole covered row never reads as that row).
std::string RowText(double row) {
  std::array<char, 64> text{};
  const bool whole = row == std::round(row) && std::fabs(row) < 1e15;
  const auto end = whole ? std::to_chars(text.data(), text.data() + text.size(), static_cast<long long>(row)).ptr
                         : std::to_chars(text.data(), text.data() + text.size(), row, std::chars_format::fixed, 2).ptr;
  return {text.data(), end};
}

// Throws GeometryError when the model's covered rows are set and row lies beyond them.
void RequireCovered(const SensorModel& model, double row) {
  if (Covered(model, row)) return;
  throw GeometryError("row " + RowText(row + model.coveredRows->shownOrigin) + " lies beyond " +
                      model.coveredRows->shown + ": the record's samples there are extrapolated");
}

// In: a model whose samples and camera are set. Out: its guessCentre, guessScale, guessRow,
// guessCol, alongRow0 and alongRow1 (defined below, once image to ground is).
void FitFirstGuess(SensorModel& model);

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
      const double* before = model.samples.back().values.data() + 3;
      if (q[0] * before[0] + q[1] * before[1] + q[2] * before[2] + q[3] * before[3] < 0.0) {
        for (double& v : q) v = -v;
      }
    }
    model.samples.push_back({s.relTime, {s.posX, s.posY, s.posZ, q[0], q[1], q[2], q[3], s.velX, s.velY, s.velZ}});
  }
  const auto count = static_cast<int>(model.samples.size());
  model.windowWeights.resize(count - kWindow + 1);
  for (int start = 0; start + kWindow <= count; ++start) {
    for (int j = 0; j < kWindow; ++j) {
      double d = 1.0;
      for (int m = 0; m < kWindow; ++m) {
        if (m != j) d *= model.samples[start + j].time - model.samples[start + m].time;
      }
      model.windowWeights[start][j] = 1.0 / d;
    }
  }
  model.firstTime = model.samples.front().time;
  model.sampleStep = (model.samples.back().time - model.firstTime) / (count - 1);
  FitFirstGuess(model);
  return model;
}

SatelliteState StateAtRow(const SensorModel& model, double row) {
  SatelliteState state;
  if (!StateAtRowNoThrow(model, row, state)) {
    throw GeometryError("row " + std::to_string(row) + " lies outside the record's samples");
  }
  RequireCovered(model, row);
  return state;
}

Vector3 SatelliteLineOfSight(const SensorModel& model, double col) noexcept {
  const double tanX = model.lookX0 + model.lookX1 * col;
  const double tanY = model.lookY0 + model.lookY1 * col;
  const double n = std::sqrt(tanX * tanX + tanY * tanY + 1.0);
  return {tanY / n, -tanX / n, 1.0 / n};
}

namespace {

// The header's d, of the zenith angle's sine and cosine.
double Displacement(double sinZenith, double cosZenith, double height) noexcept {
  return sinZenith / (cosZenith * cosZenith * cosZenith) * kRefractivityAtHeightZero * kRefractivityScaleHeight *
         std::exp(-height / kRefractivityScaleHeight);
}

}  // namespace

double RefractionDisplacement(double zenith, double height) noexcept {
  return Displacement(std::sin(zenith), std::cos(zenith), height);
}

namespace {

// In: a state, a column, a height. Out: location, the straight line of sight's point at that
// height. Result: false when the line misses the ellipsoid.
bool LocateFromState(const SensorModel& model, const SatelliteState& state, double col, double height,
                     GroundLocation& location) noexcept {
  const Vector3 lineOfSight = Rotate(state.attitude, SatelliteLineOfSight(model, col));
  Geodetic g{};
  const std::optional<Vector3> ground = IntersectAtHeight(state.position, lineOfSight, height, &g);
  if (!ground) return false;
  location = {g.lon, g.lat, height, *ground, state.position, lineOfSight};
  return true;
}

// In: location, the straight line of sight's point at its height. Out: the same moved by
// refraction (the header's formula) toward the satellite's nadir, at the same height.
void Refract(GroundLocation& location) noexcept {
  const double lat = location.lat * std::numbers::pi / 180.0, lon = location.lon * std::numbers::pi / 180.0;
  const Vector3 up = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  const Vector3& u = location.lineOfSight;
  const double cosZenith = -(u[0] * up[0] + u[1] * up[1] + u[2] * up[2]);
  // The line of sight's part along the ground, pointing away from the nadir; its length is sin theta.
  const Vector3 away = {u[0] + cosZenith * up[0], u[1] + cosZenith * up[1], u[2] + cosZenith * up[2]};
  const double sinZenith = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
  // Straight down there is nothing to move, and a ray from below the horizon reaches no ground.
  if (!(sinZenith > 0.0) || !(cosZenith > 0.0)) return;
  const double step = Displacement(sinZenith, cosZenith, location.height) / sinZenith;
  const Vector3 moved = {location.ground[0] - step * away[0], location.ground[1] - step * away[1],
                         location.ground[2] - step * away[2]};
  // A step along the tangent plane rises by d^2 / 2R (a fraction of a micrometre): back to the height.
  const Geodetic g = GeodeticOf(moved);
  location.lon = g.lon;
  location.lat = g.lat;
  location.ground = CartesianOf({g.lon, g.lat, location.height});
}

// In: a state, a column, a height. Out: location, where that column's line of sight reaches the
// height, refracted when the model says so. Result: false when the line misses the ellipsoid.
bool LocateSeen(const SensorModel& model, const SatelliteState& state, double col, double height,
                GroundLocation& location) noexcept {
  if (!LocateFromState(model, state, col, height, location)) return false;
  if (model.refraction) Refract(location);
  return true;
}

}  // namespace

GroundLocation ImageToGround(const SensorModel& model, double row, double col, double height, double margin) {
  if (!InsideImage(model, row, col, margin)) {
    throw GeometryError("the image point lies outside the image (" + std::to_string(model.rows) + " rows, " +
                        std::to_string(model.columns) + " columns)");
  }
  RequireCovered(model, row);
  SatelliteState state;
  GroundLocation location;
  if (!StateAtRowNoThrow(model, row, state, false)) throw GeometryError("the row lies outside the record's samples");
  if (!LocateSeen(model, state, col, height, location)) {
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
    if (!InsideImage(model, row, col) || !Covered(model, row)) continue;
    if (row != stateRow) {
      stateOk = StateAtRowNoThrow(model, row, state, false);
      stateRow = row;
    }
    GroundLocation location;
    if (stateOk && LocateSeen(model, state, col, height, location)) out[i] = {location.lon, location.lat, true};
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

namespace {

// The ten terms of the first guess at a ground point, in units of the guess's scale.
std::array<double, 10> GuessTerms(const SensorModel& model, double lon, double lat, double height) noexcept {
  const double u = (lon - model.guessCentre[0]) / model.guessScale[0];
  const double v = (lat - model.guessCentre[1]) / model.guessScale[1];
  const double w = (height - model.guessCentre[2]) / model.guessScale[2];
  return {1.0, u, v, w, u * u, u * v, v * v, u * w, v * w, w * w};
}

// In: the normal equations a x = b of n unknowns (a row-major), by Gaussian elimination with partial
// pivoting. Result: false when they are singular.
template <std::size_t N>
bool Solve(std::array<std::array<double, N + 1>, N>& a) noexcept {
  for (std::size_t k = 0; k < N; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < N; ++i) {
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    }
    if (!(std::fabs(a[pivot][k]) > 1e-300)) return false;
    std::swap(a[k], a[pivot]);
    for (std::size_t i = k + 1; i < N; ++i) {
      const double factor = a[i][k] / a[k][k];
      for (std::size_t j = k; j <= N; ++j) a[i][j] -= factor * a[k][j];
    }
  }
  for (std::size_t k = N; k-- > 0;) {
    for (std::size_t j = k + 1; j < N; ++j) a[k][N] -= a[k][j] * a[j][N];
    a[k][N] /= a[k][k];
  }
  return true;
}

void FitFirstGuess(SensorModel& model) {
  // The scene's centre and extent at a middle height, then a least-squares quadratic through a 7 x 7
  // grid of pixels at three heights. Without a fit, the guess is the image's centre.
  model.guessRow = {0.5 * (model.rows - 1)};
  model.guessCol = {0.5 * (model.columns - 1)};
  model.guessScale = {1.0, 1.0, 1.0};
  constexpr double kHeights[3] = {-500.0, 1500.0, 4000.0};
  constexpr int kSide = 7;
  SatelliteState state;
  GroundLocation centre, corner;
  const double midRow = 0.5 * (model.rows - 1), midCol = 0.5 * (model.columns - 1);
  if (!StateAtRowNoThrow(model, midRow, state) || !LocateFromState(model, state, midCol, kHeights[1], centre)) return;
  double alongCentre[2], alongNext[2];
  SatelliteState next;
  if (!StateAtRowNoThrow(model, midRow + 1.0, next) || !Misclosure(model, state, centre.ground, midCol, alongCentre) ||
      !Misclosure(model, next, centre.ground, midCol, alongNext)) {
    return;
  }
  model.alongRow0 = alongNext[0] - alongCentre[0];
  model.alongRow1 = alongNext[1] - alongCentre[1];
  if (!StateAtRowNoThrow(model, 0.0, state) || !LocateFromState(model, state, 0.0, kHeights[1], corner)) return;
  model.guessCentre = {centre.lon, centre.lat, kHeights[1]};
  model.guessScale = {std::max(1e-6, std::fabs(corner.lon - centre.lon)),
                      std::max(1e-6, std::fabs(corner.lat - centre.lat)), 2500.0};
  std::array<std::array<double, 11>, 10> rowEquations{}, colEquations{};
  for (double height : kHeights) {
    for (int i = 0; i < kSide; ++i) {
      const double row = (model.rows - 1) * i / (kSide - 1.0);
      if (!StateAtRowNoThrow(model, row, state)) return;
      for (int j = 0; j < kSide; ++j) {
        const double col = (model.columns - 1) * j / (kSide - 1.0);
        GroundLocation ground;
        if (!LocateFromState(model, state, col, height, ground)) return;
        const std::array<double, 10> terms = GuessTerms(model, ground.lon, ground.lat, height);
        for (int a = 0; a < 10; ++a) {
          for (int b = 0; b < 10; ++b) {
            rowEquations[a][b] += terms[a] * terms[b];
            colEquations[a][b] += terms[a] * terms[b];
          }
          rowEquations[a][10] += terms[a] * row;
          colEquations[a][10] += terms[a] * col;
        }
      }
    }
  }
  if (!Solve<10>(rowEquations) || !Solve<10>(colEquations)) return;
  for (int a = 0; a < 10; ++a) {
    model.guessRow[a] = rowEquations[a][10];
    model.guessCol[a] = colEquations[a][10];
  }
}

}  // namespace

namespace {

constexpr char kUnseen[] = "no line of the scene sees the ground point";

// In: a model, an Earth-fixed point p, a first guess of its row and col (the row within the samples).
// Out: the image point whose straight line of sight passes through p, anywhere within the samples'
// rows (the image's edges are the caller's). Throws GeometryError as GroundToImage does.
ImageLocation SeeStraight(const SensorModel& model, const Vector3& p, double row, double col) {
  // The rows whose times the samples cover.
  const double firstRow = model.samples.front().time / model.linePeriod;
  const double lastRow = model.samples.back().time / model.linePeriod;
  // Newton on the two look-angle misclosures with their exact derivatives: along the columns the
  // look angles' own slope, along the rows that of the interpolated position and attitude. It
  // converges quadratically: a last correction below kSettled leaves an error of the order of its
  // square times the sweep's curvature (below 1e-4 a pixel on the scenes here), far below 1e-6 pixel.
  constexpr double kSettled = 1e-2;
  const double dCol0 = -model.lookY1, dCol1 = model.lookX1;
  int heldAtEnd = 0;
  ImageLocation result{row, col, 0, std::nan("")};
  constexpr int kMaxIterations = 30;
  for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
    SatelliteState state;
    StateRates rates;
    double f[2];
    if (!StateAndRatesAtTime(model, row * model.linePeriod, state, rates) || !Misclosure(model, state, p, col, f)) {
      throw GeometryError(std::string(kUnseen) + " (it lies behind the instrument)");
    }
    const Vector3 d = {p[0] - state.position[0], p[1] - state.position[1], p[2] - state.position[2]};
    const Vector3 v = RotateBack(state.attitude, d);
    const Vector3 turned = RotateBack(rates.attitude, d);
    const Vector3 moved = RotateBack(state.attitude, rates.position);
    const Vector3 vRate = {turned[0] - moved[0], turned[1] - moved[1], turned[2] - moved[2]};
    const double dRow0 = (vRate[0] * v[2] - v[0] * vRate[2]) / (v[2] * v[2]) * model.linePeriod;
    const double dRow1 = (vRate[1] * v[2] - v[1] * vRate[2]) / (v[2] * v[2]) * model.linePeriod;
    const double det = dRow0 * dCol1 - dRow1 * dCol0;
    if (!(std::fabs(det) > 0.0)) throw GeometryError("the model's lines of sight do not sweep the ground");
    const double dr = -(f[0] * dCol1 - f[1] * dCol0) / det;
    const double dc = -(dRow0 * f[1] - dRow1 * f[0]) / det;
    row += dr;
    col += dc;
    result = {row, col, iteration, std::sqrt(dr * dr + dc * dc)};
    if (!std::isfinite(row) || !std::isfinite(col)) throw GeometryError("the ground-to-image iteration diverged");
    // A long step may overshoot the samples: it is held at their end, and a point that keeps
    // pulling the row out of them lies before or after the scene.
    if (row < firstRow || row > lastRow) {
      if (++heldAtEnd == 3) throw GeometryError(std::string(kUnseen) + " (it lies before or after the scene)");
      row = std::clamp(row, firstRow, lastRow);
      continue;
    }
    if (result.misclosure < kSettled) break;
  }
  if (!(result.misclosure < kSettled)) throw GeometryError("the ground-to-image iteration did not settle");
  return result;
}

// In: a model, an Earth-fixed point p at height (metres above the ellipsoid), the image point
// whose straight line of sight passes through p. Out: the image point whose refracted ray reaches
// p. The straight line's point whose refracted point is p lies d beyond p (away from the nadir):
// each round moves that aim by what the refracted point of its image misses p by, which shrinks the
// miss by the change of d across it (1e-4 of it or less), and the round after a miss below
// kSettledMetres leaves far less than a micrometre.
ImageLocation SeeRefracted(const SensorModel& model, const Vector3& p, double height, ImageLocation image) {
  constexpr double kSettledMetres = 1e-4;
  constexpr int kMaxRounds = 10;
  Vector3 aim = p;
  int iterations = image.iterations;
  for (int round = 0; round < kMaxRounds; ++round) {
    SatelliteState state;
    GroundLocation seen;
    if (!StateAtRowNoThrow(model, image.row, state, false) || !LocateSeen(model, state, image.col, height, seen)) {
      throw GeometryError(std::string(kUnseen) + " (its line of sight misses the ellipsoid raised by the height)");
    }
    const Vector3 miss = {p[0] - seen.ground[0], p[1] - seen.ground[1], p[2] - seen.ground[2]};
    const Geodetic moved = GeodeticOf({aim[0] + miss[0], aim[1] + miss[1], aim[2] + miss[2]});
    aim = CartesianOf({moved.lon, moved.lat, height});
    image = SeeStraight(model, aim, image.row, image.col);
    iterations += image.iterations;
    if (std::sqrt(miss[0] * miss[0] + miss[1] * miss[1] + miss[2] * miss[2]) < kSettledMetres) {
      image.iterations = iterations;
      return image;
    }
  }
  throw GeometryError("the ground-to-image iteration through the refracting air did not settle");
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
  // The first guess, from the quadratic fit; for a point far from the scene, the image's centre.
  const std::array<double, 10> terms = GuessTerms(model, lon, lat, height);
  double row = 0.0, col = 0.0;
  for (int a = 0; a < 10; ++a) {
    row += model.guessRow[a] * terms[a];
    col += model.guessCol[a] * terms[a];
  }
  if (!(row >= firstRow && row <= lastRow) || !std::isfinite(col)) {
    row = 0.5 * (model.rows - 1);
    col = 0.5 * (model.columns - 1);
  }
  ImageLocation result = SeeStraight(model, p, row, col);
  if (model.refraction) result = SeeRefracted(model, p, height, result);
  // A point on the image's very edge stays on it, whatever the iteration's last rounding.
  margin += 1e-6;
  if (result.row < -0.5 - margin || result.row > model.rows - 0.5 + margin) {
    throw GeometryError(std::string(kUnseen) + " (it lies before or after the scene)");
  }
  if (result.col < -0.5 - margin || result.col > model.columns - 0.5 + margin) {
    throw GeometryError(std::string(kUnseen) + " (it lies beside the scene, outside its columns)");
  }
  RequireCovered(model, result.row);
  return result;
}

}  // namespace geometry
