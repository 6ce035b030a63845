// pleiades-host refine: an image-space correction of a scene's sensor model, fitted by least squares
// on ground control points, with the residuals of every point before and after it, outliers flagged
// by a robust rule, and check points that are never fitted.
//
// A point's residual is its measured pixel less the model's pixel of its ground point (before), or
// less the corrected model's (after), in rows and columns; its distance in pixels is the length of
// the two. In metres, it is the horizontal distance from the ground point to where its measured
// pixel locates at the point's own height, through the model (before) or the refined model (after).
//
// The outlier rule: a point whose residual (pixels) against the fit of the fitted points not flagged
// exceeds kOutlierFactor x kMadScale x the median of those points' residuals (and kOutlierFloor) is
// an outlier; starting from the fit of all, the rule runs again on each new fit until the flags hold.
// The correction kept is the fit without the outliers, unless --keep-outliers; check points are
// flagged by the same threshold, and never fitted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/geometry/correction_fit.h"
#include "host/geometry/located_point.h"
#include "host/program/commands.h"
#include "host/program/ground_control.h"
#include "host/program/interruption.h"
#include "host/program/json_values.h"
#include "host/program/number_text.h"
#include "host/program/output_file.h"
#include "host/program/point_list.h"
#include "host/program/refinement_file.h"
#include "host/program/scene_geometry_road.h"
#include "host/program/shown_names.h"
#include "host/program/user_file.h"

using Json = nlohmann::ordered_json;

namespace {

// The outlier rule (above): 1.4826 makes the median of absolute values a standard deviation of a
// normal distribution, and 3 of those is the usual bound.
constexpr double kOutlierFactor = 3.0;
constexpr double kMadScale = 1.4826;
// A point within this of the fit is no outlier, however small the others' residuals (exact control
// points would otherwise flag their rounding), pixels.
constexpr double kOutlierFloor = 0.1;

struct Residual {
  double row = NAN, col = NAN;     // pixels
  double east = NAN, north = NAN;  // metres
  double Pixels() const { return std::hypot(row, col); }
  double Metres() const { return std::hypot(east, north); }
};

enum class Role { kFitted, kCheck };

struct RefinedPoint {
  const GroundControlPoint* gcp = nullptr;
  const std::string* list = nullptr;  // the list it comes from
  Role role = Role::kFitted;
  std::string error;                         // why it has no residuals ("" when it has)
  geometry::ImagePoint measured{}, model{};  // the record's numbering
  Residual before, afterAll, after;          // afterAll: with the fit of every fitted point
  bool outlier = false;
  bool used = false;  // in the fit whose correction is kept
};

// In: the model, a pixel of it, the point. Out: where that pixel locates at the point's height, from
// the point; NaN when the model cannot locate it.
void LocateResidual(const geometry::SensorModel& model, geometry::ImagePoint pixel, const geometry::Geodetic& point,
                    Residual& residual) {
  try {
    const geometry::GroundLocation ground =
        geometry::ImageToGround(model, pixel.row, pixel.col, point.height, kRefinedMargin);
    const geometry::Horizontal offset = geometry::HorizontalOffset(
        point.lon, point.lat, geometry::CartesianOf({point.lon, point.lat, point.height}), ground.ground);
    residual.east = offset.east;
    residual.north = offset.north;
  } catch (const geometry::GeometryError&) {
    // no metres: said by their being null
  }
}

// In: the model, a point, a correction; whether its metres are wanted too (the rounds of the outlier
// rule need only pixels). Out: the point's residual after the correction.
Residual ResidualAfter(const geometry::SensorModel& model, const RefinedPoint& point,
                       const geometry::ImageCorrection& correction, bool metres = true) {
  Residual residual;
  const geometry::ImagePoint corrected = correction.Apply(point.model);
  residual.row = point.measured.row - corrected.row;
  residual.col = point.measured.col - corrected.col;
  if (metres) LocateResidual(model, correction.Invert(point.measured), point.gcp->ground, residual);
  return residual;
}

// The figures of a set of points, with one of their residuals.
struct Figures {
  int points = 0;
  double meanRow = NAN, meanCol = NAN;  // pixels
  double biasMetres = NAN;              // the length of the mean east and north residual
  double rmsPixels = NAN, worstPixels = NAN, rmsMetres = NAN, worstMetres = NAN;
};

template <class Take>
Figures FiguresOf(const std::vector<RefinedPoint>& points, Residual RefinedPoint::*which, Take take) {
  Figures f;
  double row = 0, col = 0, pixels = 0, worst = 0, east = 0, north = 0, metres = 0, worstMetres = 0;
  int located = 0;
  for (const RefinedPoint& p : points) {
    if (!p.error.empty() || !take(p)) continue;
    const Residual& r = p.*which;
    ++f.points;
    row += r.row;
    col += r.col;
    pixels += r.row * r.row + r.col * r.col;
    worst = std::max(worst, r.Pixels());
    if (std::isfinite(r.east) && std::isfinite(r.north)) {
      ++located;
      east += r.east;
      north += r.north;
      metres += r.east * r.east + r.north * r.north;
      worstMetres = std::max(worstMetres, r.Metres());
    }
  }
  if (f.points == 0) return f;
  f.meanRow = row / f.points;
  f.meanCol = col / f.points;
  f.rmsPixels = std::sqrt(pixels / f.points);
  f.worstPixels = worst;
  if (located > 0) {
    f.biasMetres = std::hypot(east / located, north / located);
    f.rmsMetres = std::sqrt(metres / located);
    f.worstMetres = worstMetres;
  }
  return f;
}

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  return 0.5 * (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)));
}

struct Outcome {
  geometry::CorrectionFit fitOfAll;
  std::optional<geometry::CorrectionFit> fitWithoutOutliers;  // when there are outliers among the fitted points
  std::string noSecondFit;  // why outliers were flagged but no fit could be made without them
  bool keepOutliers = false;
  int rounds = 0;  // of the outlier rule
  double median = NAN, threshold = NAN;
  const geometry::CorrectionFit& Kept() const {
    return fitWithoutOutliers && !keepOutliers ? *fitWithoutOutliers : fitOfAll;
  }
};

std::vector<geometry::CorrectionPoint> FitPoints(const std::vector<RefinedPoint>& points, bool withOutliers) {
  std::vector<geometry::CorrectionPoint> fitted;
  for (const RefinedPoint& p : points) {
    if (p.error.empty() && p.role == Role::kFitted && (withOutliers || !p.outlier))
      fitted.push_back({p.model, p.measured});
  }
  return fitted;
}

// The rounds of the outlier rule: at most this many, should the flags keep changing.
constexpr int kMostRounds = 20;

// Fits, flags, fits again. Throws geometry::GeometryError when the first fit cannot be made.
Outcome Refine(const geometry::SensorModel& model, std::vector<RefinedPoint>& points, const RefineOptions& options) {
  Outcome outcome;
  outcome.keepOutliers = options.keepOutliers;
  outcome.fitOfAll = geometry::FitImageCorrection(FitPoints(points, true), options.model);
  for (RefinedPoint& p : points) {
    if (p.error.empty()) p.afterAll = ResidualAfter(model, p, outcome.fitOfAll.correction);
  }
  // Each round takes the fit of the points not flagged so far, flags every point whose residual
  // against it passes the threshold of the residuals of those points, and fits again without them,
  // until the flags no longer change: an outlier is judged against a fit it did not pull.
  geometry::CorrectionFit fit = outcome.fitOfAll;
  while (outcome.rounds < kMostRounds) {
    ++outcome.rounds;
    std::vector<double> residuals;
    for (RefinedPoint& p : points) {
      if (!p.error.empty()) continue;
      p.after = ResidualAfter(model, p, fit.correction, false);
      if (p.role == Role::kFitted && !p.outlier) residuals.push_back(p.after.Pixels());
    }
    outcome.median = Median(residuals);
    outcome.threshold = std::max(kOutlierFactor * kMadScale * outcome.median, kOutlierFloor);
    bool changed = false, anyFitted = false;
    for (RefinedPoint& p : points) {
      const bool outlier = p.error.empty() && p.after.Pixels() > outcome.threshold;
      changed = changed || outlier != p.outlier;
      p.outlier = outlier;
      anyFitted = anyFitted || (outlier && p.role == Role::kFitted);
    }
    if (!changed) break;
    if (!anyFitted) {
      fit = outcome.fitOfAll;
      continue;
    }
    try {
      fit = geometry::FitImageCorrection(FitPoints(points, false), options.model);
    } catch (const geometry::GeometryError& error) {
      outcome.noSecondFit = error.what();
      break;
    }
  }
  bool anyFitted = false;
  for (const RefinedPoint& p : points) anyFitted = anyFitted || (p.outlier && p.role == Role::kFitted);
  if (anyFitted && outcome.noSecondFit.empty()) outcome.fitWithoutOutliers = fit;
  const geometry::CorrectionFit& kept = outcome.Kept();
  for (RefinedPoint& p : points) {
    if (!p.error.empty()) continue;
    p.after = ResidualAfter(model, p, kept.correction);
    p.used = p.role == Role::kFitted && (&kept == &outcome.fitOfAll || !p.outlier);
  }
  return outcome;
}

// --- JSON

Json ResidualJson(const RefinedPoint& p, const Residual& r) {
  if (!p.error.empty()) return nullptr;
  return Json{{"row", NumberJson(r.row)},   {"col", NumberJson(r.col)},     {"pixels", NumberJson(r.Pixels())},
              {"east", NumberJson(r.east)}, {"north", NumberJson(r.north)}, {"metres", NumberJson(r.Metres())}};
}

Json FiguresJson(const Figures& f) {
  return Json{{"points", f.points},
              {"meanRow", NumberJson(f.meanRow)},
              {"meanCol", NumberJson(f.meanCol)},
              {"biasMetres", NumberJson(f.biasMetres)},
              {"rmsPixels", NumberJson(f.rmsPixels)},
              {"worstPixels", NumberJson(f.worstPixels)},
              {"rmsMetres", NumberJson(f.rmsMetres)},
              {"worstMetres", NumberJson(f.worstMetres)}};
}

Json CoefficientsJson(const geometry::ImageCorrection& c) {
  return Json{{"a0", c.a0}, {"a1", c.a1}, {"a2", c.a2}, {"b0", c.b0}, {"b1", c.b1}, {"b2", c.b2}};
}

Json FitJson(const geometry::CorrectionFit& fit, int points) {
  return Json{{"points", points},
              {"parameters", fit.parameters},
              {"degreesOfFreedom", fit.degreesOfFreedom},
              {"sigmaPixels", NumberJson(fit.sigma)},
              {"correction", CoefficientsJson(fit.correction)},
              {"standardErrors", CoefficientsJson(fit.standardErrors)}};
}

// The sets of points the figures are given for, and which residual.
struct FigureSets {
  Figures fittedBefore, fittedAfterFitOfAll, keptAfter, checkBefore, checkAfter;
};

FigureSets FigureSetsOf(const std::vector<RefinedPoint>& points) {
  const auto fitted = [](const RefinedPoint& p) { return p.role == Role::kFitted; };
  const auto kept = [](const RefinedPoint& p) { return p.used; };
  const auto check = [](const RefinedPoint& p) { return p.role == Role::kCheck; };
  return {FiguresOf(points, &RefinedPoint::before, fitted), FiguresOf(points, &RefinedPoint::afterAll, fitted),
          FiguresOf(points, &RefinedPoint::after, kept), FiguresOf(points, &RefinedPoint::before, check),
          FiguresOf(points, &RefinedPoint::after, check)};
}

struct Inputs {
  const RefineOptions& options;
  const GroundControlList& gcps;
  const GroundControlList* check;
  PixelOffset offset;  // of the points' numbering on the file named
};

Json RefineJson(const SceneGeometry& scene, const Inputs& in, const std::vector<RefinedPoint>& points,
                const Outcome& outcome) {
  const geometry::CorrectionFit& kept = outcome.Kept();
  Json json = RefinementJson(scene.identity, scene.document.Shown(), in.options.model, kept.correction);
  json["standardErrors"] = CoefficientsJson(kept.standardErrors);
  const FigureSets sets = FigureSetsOf(points);
  json["fit"] = FitJson(kept, sets.keptAfter.points);
  json["outliersLeftOut"] = &kept != &outcome.fitOfAll;
  json["fitOfAll"] = FitJson(outcome.fitOfAll, sets.fittedAfterFitOfAll.points);
  int withoutOutliers = 0;
  for (const RefinedPoint& p : points) withoutOutliers += p.error.empty() && p.role == Role::kFitted && !p.outlier;
  json["fitWithoutOutliers"] =
      outcome.fitWithoutOutliers ? FitJson(*outcome.fitWithoutOutliers, withoutOutliers) : Json(nullptr);
  Json outliers = Json::array();
  for (const RefinedPoint& p : points) {
    if (p.outlier) outliers.push_back(p.gcp->id);
  }
  json["outlierRule"] = Json{{"factor", kOutlierFactor},
                             {"scale", kMadScale},
                             {"floorPixels", kOutlierFloor},
                             {"rounds", outcome.rounds},
                             {"medianPixels", NumberJson(outcome.median)},
                             {"thresholdPixels", NumberJson(outcome.threshold)},
                             {"outliers", outliers}};
  json["gcps"] = Json{{"file", in.options.gcps},
                      {"header", !in.gcps.header.empty()},
                      {"pixels", PixelNumberingName(in.options.pixels)},
                      {"groundCrs", in.options.groundSystem}};
  json["checkPoints"] = Json{{"file", in.options.check ? Json(*in.options.check) : Json(nullptr)},
                             {"holdout", in.options.holdout > 0 ? Json(in.options.holdout) : Json(nullptr)}};
  json["figures"] = Json{{"fittedBefore", FiguresJson(sets.fittedBefore)},
                         {"fittedAfterFitOfAll", FiguresJson(sets.fittedAfterFitOfAll)},
                         {"keptAfter", FiguresJson(sets.keptAfter)},
                         {"checkBefore", FiguresJson(sets.checkBefore)},
                         {"checkAfter", FiguresJson(sets.checkAfter)}};
  const PixelOffset& offset = in.offset;
  Json list = Json::array();
  for (const RefinedPoint& p : points) {
    const geometry::ImagePoint model = offset.FromRecord(p.model);
    Json point{{"id", p.gcp->id},
               {"file", *p.list},
               {"line", p.gcp->line},
               {"role", p.role == Role::kFitted ? "fitted" : "check"},
               {"row", p.gcp->row},
               {"col", p.gcp->col},
               {"lon", p.gcp->ground.lon},
               {"lat", p.gcp->ground.lat},
               {"height", p.gcp->ground.height},
               {"modelRow", p.error.empty() ? NumberJson(model.row) : Json(nullptr)},
               {"modelCol", p.error.empty() ? NumberJson(model.col) : Json(nullptr)},
               {"before", ResidualJson(p, p.before)},
               {"afterFitOfAll", ResidualJson(p, p.afterAll)},
               {"after", ResidualJson(p, p.after)},
               {"outlier", p.outlier},
               {"used", p.used}};
    if (!p.error.empty()) point["error"] = p.error;
    list.push_back(std::move(point));
  }
  json["points"] = std::move(list);
  return json;
}

// --- Text

std::string Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  const std::string text = FixedText(value, decimals);
  return text.find_first_not_of("-0.") == std::string::npos && text.front() == '-' ? text.substr(1) : text;
}

// text, blanks before it up to width (after it when left).
std::string Column(const std::string& text, std::size_t width, bool left = false) {
  if (text.size() >= width) return text;
  return left ? text + std::string(width - text.size(), ' ') : std::string(width - text.size(), ' ') + text;
}

std::string ResidualColumns(const Residual& r) {
  return Column(Fixed(r.row, 3), 9) + Column(Fixed(r.col, 3), 9) + Column(Fixed(r.Pixels(), 3), 8) +
         Column(Fixed(r.Metres(), 3), 8);
}

std::string FiguresLine(const char* name, const Figures& f) {
  return "  " + Column(name, 28, true) + Column(std::to_string(f.points), 7) + Column(Fixed(f.meanRow, 3), 9) +
         Column(Fixed(f.meanCol, 3), 9) + Column(Fixed(f.biasMetres, 3), 8) + Column(Fixed(f.rmsPixels, 3), 9) +
         Column(Fixed(f.worstPixels, 3), 9) + Column(Fixed(f.rmsMetres, 3), 8) + Column(Fixed(f.worstMetres, 3), 8);
}

void CorrectionLines(const geometry::CorrectionFit& fit, geometry::CorrectionModel model, int points,
                     std::vector<std::string>& lines) {
  const geometry::ImageCorrection& c = fit.correction;
  const geometry::ImageCorrection& e = fit.standardErrors;
  const auto line = [&](const char* name, double value, double error, const char* unit) {
    lines.push_back(std::string("    ") + name + Column(Fixed(value, 6), 14) + " +- " + Fixed(error, 6) + " " + unit);
  };
  const bool affine = model == geometry::CorrectionModel::kAffine;
  line("a0", c.a0, e.a0, "pixel");
  if (affine) {
    line("a1", c.a1, e.a1, "pixel per row");
    line("a2", c.a2, e.a2, "pixel per col");
  }
  line("b0", c.b0, e.b0, "pixel");
  if (affine) {
    line("b1", c.b1, e.b1, "pixel per row");
    line("b2", c.b2, e.b2, "pixel per col");
  }
  lines.push_back("    sigma " + Fixed(fit.sigma, 3) + " pixel, " + std::to_string(fit.degreesOfFreedom) +
                  " degrees of freedom (2 x " + std::to_string(points) + " residuals less " +
                  std::to_string(fit.parameters) + " parameters)");
}

std::string RefineText(const SceneGeometry& scene, const Inputs& in, const std::vector<RefinedPoint>& points,
                       const Outcome& outcome) {
  const RefineOptions& options = in.options;
  const FigureSets sets = FigureSetsOf(points);
  const bool shift = options.model == geometry::CorrectionModel::kShift;
  int outliersFitted = 0;
  std::string outlierIds;
  for (const RefinedPoint& p : points) {
    if (!p.outlier) continue;
    outlierIds += (outlierIds.empty() ? "" : ", ") + p.gcp->id;
    if (p.role == Role::kFitted) ++outliersFitted;
  }
  const bool leftOut = &outcome.Kept() != &outcome.fitOfAll;
  std::vector<std::string> lines;
  lines.push_back(
      "refinement of " +
      (scene.identity.productId.empty() ? std::string("a scene without a product id") : scene.identity.productId) +
      " (" + scene.document.Shown().filename().string() + "): " + (shift ? "shift" : "affine") + " fitted on " +
      std::to_string(sets.keptAfter.points) + " of " + std::to_string(sets.fittedBefore.points) + " control points" +
      (leftOut ? " (" + std::to_string(outliersFitted) + " outliers left out)" : std::string()) + ", " +
      std::to_string(sets.checkBefore.points) + " check points");
  lines.push_back("  rows and columns: " + std::string(PixelNumberingName(options.pixels)) +
                  " numbering; ground: " + options.groundSystem);
  lines.emplace_back("  residual: the measured pixel less the model's (row, col, their length), and in metres the");
  lines.emplace_back(
      "  horizontal distance from the point to where its measured pixel locates at its height; use: fit,");
  lines.emplace_back(
      "  in the fit kept; out, an outlier left out of it; check, a check point; none, not used (why follows)");
  lines.emplace_back();
  lines.push_back("  " + Column("id", 10, true) + Column("use", 7, true) + Column("row", 12) + Column("col", 12) +
                  "  before" + Column("row", 9) + Column("col", 9) + Column("pixel", 8) + Column("metres", 8) +
                  "   after" + Column("row", 9) + Column("col", 9) + Column("pixel", 8) + Column("metres", 8));
  for (const RefinedPoint& p : points) {
    const char* use = !p.error.empty() ? "none" : p.role == Role::kCheck ? "check" : p.used ? "fit" : "out";
    std::string line = "  " + Column(p.gcp->id, 10, true) + Column(use, 7, true) + Column(Fixed(p.gcp->row, 4), 12) +
                       Column(Fixed(p.gcp->col, 4), 12);
    if (p.error.empty()) {
      line += "        " + ResidualColumns(p.before) + "        " + ResidualColumns(p.after);
      if (p.outlier) line += "  outlier";
    } else {
      line += "  " + p.error;
    }
    lines.push_back(line);
  }
  lines.emplace_back();
  lines.emplace_back("  correction, from the model's pixel to the measured one, in the record's 0-based pixels:");
  lines.emplace_back(shift ? "  row' = row + a0, col' = col + b0"
                           : "  row' = row + a0 + a1 row + a2 col, col' = col + b0 + b1 row + b2 col");
  CorrectionLines(outcome.Kept(), options.model, sets.keptAfter.points, lines);
  lines.push_back("  outliers: a residual above " + Fixed(kOutlierFactor, 0) + " x " + Fixed(kMadScale, 4) +
                  " x the median residual of the points not flagged (at least " + Fixed(kOutlierFloor, 1) +
                  " pixel), against their fit, until the flags hold (" + std::to_string(outcome.rounds) +
                  (outcome.rounds == 1 ? " round" : " rounds") + "): median " + Fixed(outcome.median, 3) +
                  ", threshold " + Fixed(outcome.threshold, 3) +
                  " pixel: " + (outlierIds.empty() ? std::string("none") : outlierIds));
  if (leftOut) {
    lines.push_back("  the correction above leaves the " + std::to_string(outliersFitted) +
                    " outliers out; the fit of all " + std::to_string(sets.fittedAfterFitOfAll.points) +
                    " control points:");
    CorrectionLines(outcome.fitOfAll, options.model, sets.fittedAfterFitOfAll.points, lines);
  } else if (!outcome.noSecondFit.empty()) {
    lines.push_back("  no fit without the outliers: " + outcome.noSecondFit);
  } else if (outliersFitted > 0) {
    lines.emplace_back("  the outliers are kept in the fit (--keep-outliers)");
  }
  lines.emplace_back();
  lines.push_back("  " + Column("figures", 28, true) + Column("points", 7) + Column("row", 9) + Column("col", 9) +
                  Column("bias m", 8) + Column("rms px", 9) + Column("worst px", 9) + Column("rms m", 8) +
                  Column("worst m", 8));
  lines.push_back(FiguresLine("control points, before", sets.fittedBefore));
  lines.push_back(FiguresLine("control points, fit of all", sets.fittedAfterFitOfAll));
  if (leftOut) lines.push_back(FiguresLine("control points kept, after", sets.keptAfter));
  if (sets.checkBefore.points > 0) {
    lines.push_back(FiguresLine("check points, before", sets.checkBefore));
    lines.push_back(FiguresLine("check points, after", sets.checkAfter));
  }
  // Each line as a terminal shows it: the ids, names and messages in them are the user's.
  std::string text;
  for (const std::string& line : lines) text += TerminalText(line) + "\n";
  return text;
}

// --- The command

// Reads a list of ground control points, saying on standard error what it takes as a header and
// every line that gives no point. Out: nothing when a line gives no point, or the list cannot be read.
std::optional<GroundControlList> ReadList(const std::string& name, const GroundSystem& system) {
  try {
    GroundControlList list = ReadGroundControl(name, system);
    const std::string shown = TerminalText(name == "-" ? std::string("standard input") : name);
    if (!list.header.empty()) {
      std::fprintf(stderr, "pleiades-host: %s: its first line is a header, not a point: %s\n", shown.c_str(),
                   TerminalText(list.header).c_str());
    }
    for (const std::string& error : list.errors) {
      std::fprintf(stderr, "pleiades-host: %s: %s\n", shown.c_str(), TerminalText(error).c_str());
    }
    if (!list.errors.empty()) return std::nullopt;
    if (list.points.empty()) {
      std::fprintf(stderr, "pleiades-host: %s: holds no point\n", shown.c_str());
      return std::nullopt;
    }
    return list;
  } catch (const UnreadablePointList& error) {
    std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(error.what()).c_str());
    return std::nullopt;
  }
}

// The points of the lists as the scene sees them: measured and model pixel, residual before.
std::vector<RefinedPoint> PlacePoints(const SceneGeometry& scene, const Inputs& in) {
  std::vector<RefinedPoint> points;
  const PixelOffset& offset = in.offset;
  const auto place = [&](const GroundControlList& list, const std::string& name, bool fromCheck) {
    for (std::size_t i = 0; i < list.points.size(); ++i) {
      RefinedPoint p;
      p.gcp = &list.points[i];
      p.list = &name;
      const bool heldOut = in.options.holdout > 0 && (i + 1) % in.options.holdout == 0;
      p.role = fromCheck || heldOut ? Role::kCheck : Role::kFitted;
      p.measured = offset.ToRecord({p.gcp->row, p.gcp->col});
      const geometry::SensorModel& model = scene.model;
      if (!(p.measured.row >= -0.5 && p.measured.row <= model.rows - 0.5 && p.measured.col >= -0.5 &&
            p.measured.col <= model.columns - 0.5)) {
        p.error = "its pixel lies outside the image (" + std::to_string(model.rows) + " rows, " +
                  std::to_string(model.columns) + " columns)";
      } else {
        try {
          const geometry::ImageLocation image = geometry::GroundToImage(model, p.gcp->ground.lon, p.gcp->ground.lat,
                                                                        p.gcp->ground.height, kRefinedMargin);
          p.model = {image.row, image.col};
          p.before.row = p.measured.row - p.model.row;
          p.before.col = p.measured.col - p.model.col;
          LocateResidual(model, p.measured, p.gcp->ground, p.before);
        } catch (const geometry::GeometryError& error) {
          p.error = std::string("the model cannot project its ground point: ") + error.what();
        }
      }
      points.push_back(std::move(p));
    }
  };
  place(in.gcps, in.options.gcps, false);
  if (in.check != nullptr) place(*in.check, *in.options.check, true);
  return points;
}

}  // namespace

int RefineScene(const SceneGeometry& scene, const std::filesystem::path& named, const RefineOptions& options,
                const GroundControlList& gcps, const GroundControlList* check, const ReportWriter& write) {
  const PixelFrame frame = PixelFrameOf(options.pixels, scene, named);
  if (!frame.note.empty()) std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(frame.note).c_str());
  const Inputs in{options, gcps, check, frame.offset};
  std::vector<RefinedPoint> points = PlacePoints(scene, in);
  for (const RefinedPoint& p : points) {
    if (p.error.empty()) continue;
    std::fprintf(stderr, "pleiades-host: %s: line %zu (%s): not used: %s\n", TerminalText(*p.list).c_str(), p.gcp->line,
                 TerminalText(p.gcp->id).c_str(), TerminalText(p.error).c_str());
  }
  std::optional<Outcome> outcome;
  try {
    outcome.emplace(Refine(scene.model, points, options));
  } catch (const geometry::GeometryError& error) {
    std::fprintf(stderr, "pleiades-host: no refinement: %s\n", TerminalText(error.what()).c_str());
    return 1;
  }
  const Json json = RefineJson(scene, in, points, *outcome);
  const std::string shown = options.json ? json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"
                                         : RefineText(scene, in, points, *outcome);
  if (!write(shown)) return Interrupted() ? InterruptedExitStatus() : 1;
  if (options.output) {
    if (scene.identity.documentSha256.empty()) {
      std::fprintf(stderr,
                   "pleiades-host: %s: not written: the scene's document could not be read, so no file "
                   "can name it\n",
                   TerminalText(options.output->string()).c_str());
      return 1;
    }
    try {
      ReplaceFile(*options.output, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } catch (const UnwritableFile& error) {
      std::fprintf(stderr, "pleiades-host: cannot write the refinement %s: %s\n",
                   TerminalText(options.output->string()).c_str(), TerminalText(error.what()).c_str());
      return 1;
    }
    if (!options.json) write("  written to " + TerminalText(options.output->string()) + "\n");
  }
  return 0;
}

int RunRefine(const CommandInput& input, const RefineOptions& options) {
  // The lists are read before the scene is run: a list that cannot be used fails at once.
  std::optional<GroundSystem> system;
  try {
    system.emplace(options.groundSystem);
  } catch (const std::runtime_error& error) {  // geometry::GeometryError, gdal_part::LoadError
    std::fprintf(stderr, "pleiades-host: --gcp-crs: %s\n", TerminalText(error.what()).c_str());
    return 1;
  }
  const std::optional<GroundControlList> gcps = ReadList(options.gcps, *system);
  if (!gcps) return 1;
  std::optional<GroundControlList> check;
  if (options.check) {
    check = ReadList(*options.check, *system);
    if (!check) return 1;
  }
  return WithSceneGeometry(input, input.paths.front(), [&](const SceneGeometry& scene) {
    return RefineScene(scene, input.paths.front(), options, *gcps, check ? &*check : nullptr,
                       [](std::string_view text) { return WriteLines(text); });
  });
}
