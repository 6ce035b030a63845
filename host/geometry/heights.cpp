#include "host/geometry/heights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "host/gdal_part/gdal_part.h"

namespace geometry {

namespace {

using gdal_part::DemValue;
using Kind = gdal_part::DemValue::Kind;

// A geoid lies within this of the ellipsoid everywhere (EGM2008 spans -107 .. +86 m): every height a
// DEM can give lies within the ground's heights widened by it.
constexpr double kGeoidReach = 120.0;
constexpr double kTop = kHighestGroundHeight + kGeoidReach;
constexpr double kBottom = kLowestGroundHeight - kGeoidReach;
// The ground point's step along the line between two looks at the DEM, in cells, where the surface
// may be within reach.
constexpr double kStepCells = 0.5;
// The rate at which the ground point crosses cells is measured over the whole line; it changes along
// it by a few parts in a thousand (the Earth's curvature, refraction): the steps allow for ten times
// that.
constexpr double kRateAllowance = 1.05;
// How far around the ground point (cells) the extremes of the DEM are asked for, finest first: the
// DEM's tiles, blocks and super-blocks (host/gdal_part).
constexpr double kReaches[] = {8.0, 64.0, 512.0};
// Of the descent that the surface's steepest rise around the ground point allows, the share taken.
constexpr double kLipschitzShare = 0.98;
// Where the surface is near, the next look goes this much past where the last two put it, and at
// least this share of a step down.
constexpr double kPastPredicted = 1.1;
constexpr double kPastPredictedMetres = 0.01;
constexpr double kSmallestStepShare = 0.1;
// Every look lies at least this far (metres) below the one before.
constexpr double kLeastDown = 1e-6;
// The refinement ends when the line's height and the DEM's differ by no more than this (metres), half
// the millimetre promised, or when the bracket is narrower than kNarrowest (metres of height).
constexpr double kSettled = 5e-4;
constexpr double kNarrowest = 1e-7;

std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string LonLat(double lon, double lat) { return "lon " + std::to_string(lon) + " lat " + std::to_string(lat); }

std::string OutOfRange(const std::string& name, double value, double lon, double lat) {
  return "the DEM " + name + " holds " + Number("%.10g", value) + " m at " + LonLat(lon, lat) + ", outside " +
         Number("%.0f", kLowestGroundHeight) + ".." + Number("%.0f", kHighestGroundHeight) +
         " m: a void its file does not declare?";
}

// One look at the DEM from the line of sight.
struct Look {
  double height;
  GroundLocation ground;
  DemValue dem;
  double Above() const noexcept { return height - dem.value; }  // for a height: the line above the DEM
};

// The look's ground point lies off the DEM's grid.
bool Out(const Look& look) noexcept { return look.dem.kind == Kind::kOutside || look.dem.kind == Kind::kUnplaced; }

class LineOfSight {
 public:
  // start: a height above every height of the DEM (Start).
  LineOfSight(const SensorModel& model, double row, double col, double margin, const gdal_part::DemRaster& raster,
              const std::string& name, double start)
      : model_(model), row_(row), col_(col), margin_(margin), raster_(raster), name_(name), start_(start) {}

  GroundLocation Meet() const;

 private:
  // In: the first look, at or above the DEM's highest height, and how many cells the line's ground
  // point crosses at most a metre down the line. Out: the first crossing below it.
  GroundLocation Follow(const Look& first, double rate) const;
  Look At(double height) const {
    const GroundLocation ground = ImageToGround(model_, row_, col_, height, margin_);
    return {height, ground, raster_.ValueAt(ground.lon, ground.lat)};
  }
  std::string Where(const Look& look) const {
    return "at " + LonLat(look.ground.lon, look.ground.lat) + ", height " + Number("%.1f", look.height) + " m";
  }
  // The error of a look where the DEM gives no height, met where the surface is.
  GeometryError NoHeight(const Look& look) const;
  // How far down the line may go from a look without meeting the surface, by the extremes of the DEM
  // around it (its highest, how steeply it rises), or 0; and how far the look is above the highest
  // height of the DEM around it (within kReaches[0]; negative or NaN when it is not above it).
  struct Clear {
    double safe, aboveHighest;
  };
  // In: a look the ground point of which lies on the grid, the line above the DEM if it gives a
  // height there.
  Clear Clearance(const Look& look, double rate) const;
  // In: a look with the line above the DEM and one below it. Out: the crossing between them.
  GroundLocation Refine(const Look& above, const Look& below) const;
  // In: a look with the line above the DEM (or none), one below it, and one between where the DEM
  // gave no height. Out: the look where the line crosses the straight surface between the first two
  // (the level one of the look below), when the DEM gives no height there either, else the last.
  Look Between(const Look* above, const Look& below, const Look& noHeight) const;
  // In: a look inside the DEM and one outside it. Out: the look inside nearest the edge, within 1 cm
  // of height.
  Look Edge(Look inside, Look outside) const;

  const SensorModel& model_;
  double row_, col_, margin_;
  const gdal_part::DemRaster& raster_;
  const std::string& name_;
  double start_;
};

// A height above every height of a DEM: its highest, when it has no more than readWhole cells.
double Start(const gdal_part::DemRaster& raster, double readWhole) {
  if (double(raster.Width()) * raster.Height() <= readWhole) {
    const gdal_part::DemBounds whole = raster.BoundsWithin(0.0, 0.0, raster.Width(), raster.Height());
    if (whole.lowest <= whole.highest) return std::min(kTop, whole.highest + kPastPredictedMetres);
  }
  return kTop;
}

GeometryError LineOfSight::NoHeight(const Look& look) const {
  switch (look.dem.kind) {
    case Kind::kOutOfRange:
      return GeometryError(OutOfRange(name_, look.dem.value, look.ground.lon, look.ground.lat));
    case Kind::kNoData:
      return GeometryError("the line of sight meets the DEM " + name_ + " where it has no height (no-data), " +
                           Where(look));
    case Kind::kUnplaced:
      return GeometryError("the DEM " + name_ + " cannot place " + LonLat(look.ground.lon, look.ground.lat));
    case Kind::kOutside:
    case Kind::kHeight:
      break;
  }
  return GeometryError("the line of sight enters the DEM " + name_ + " below its surface, " + Where(look) +
                       ": the surface it meets lies outside the DEM");
}

LineOfSight::Clear LineOfSight::Clearance(const Look& look, double rate) const {
  Clear clear{0.0, -std::numeric_limits<double>::infinity()};
  for (const double reach : kReaches) {
    const gdal_part::DemBounds bounds =
        raster_.BoundsWithin(look.dem.x - reach, look.dem.y - reach, look.dem.x + reach, look.dem.y + reach);
    const double withinReach = reach / rate;
    // No height there at all: nothing to meet within the reach.
    const double above =
        bounds.lowest > bounds.highest ? std::numeric_limits<double>::infinity() : look.height - bounds.highest;
    if (reach == kReaches[0]) {
      clear.aboveHighest = above;
      // Nearest the surface: a metre down the line moves its ground point by rate cells, over which
      // the surface rises by rate x rise at most, from where it is now.
      if (look.dem.kind == Kind::kHeight) {
        const double rising = rate > 0.0 ? rate * bounds.rise : 0.0;  // a line straight down crosses no cell
        clear.safe = std::min(withinReach, kLipschitzShare * look.Above() / (1.0 + rising));
      }
    }
    if (!(above > 0.0)) break;
    clear.safe = std::max(clear.safe, std::min(above, withinReach));
    // A wider reach has a higher highest: it goes no further than the height allows here.
    if (above <= withinReach) break;
  }
  return clear;
}

GroundLocation LineOfSight::Refine(const Look& above, const Look& below) const {
  // Brent's method on the line's height above the DEM, f(h) = h - DEM(h): f(a) > 0 > f(b).
  const auto f = [this](double height, Look& look) {
    look = At(height);
    if (look.dem.kind != Kind::kHeight) throw NoHeight(look);
    return look.Above();
  };
  Look best = std::fabs(above.Above()) < std::fabs(below.Above()) ? above : below;
  double a = above.height, fa = above.Above(), b = below.height, fb = below.Above();
  if (std::fabs(fa) < std::fabs(fb)) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  double c = a, fc = fa, d = b - a;
  bool bisected = true;
  for (int round = 0; round < 100 && std::fabs(fb) > kSettled && std::fabs(b - a) > kNarrowest; ++round) {
    double s;
    if (fa != fc && fb != fc) {
      s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
          c * fa * fb / ((fc - fa) * (fc - fb));
    } else {
      s = b - fb * (b - a) / (fb - fa);
    }
    const double lower = std::min((3.0 * a + b) / 4.0, b), upper = std::max((3.0 * a + b) / 4.0, b);
    if (!(s > lower && s < upper) || (bisected && std::fabs(s - b) >= std::fabs(b - c) / 2.0) ||
        (!bisected && std::fabs(s - b) >= std::fabs(c - d) / 2.0)) {
      s = 0.5 * (a + b);
      bisected = true;
    } else {
      bisected = false;
    }
    Look look{};
    const double fs = f(s, look);
    d = c;
    c = b;
    fc = fb;
    if ((fa > 0.0) == (fs > 0.0)) {
      a = s;
      fa = fs;
    } else {
      b = s;
      fb = fs;
    }
    if (std::fabs(fa) < std::fabs(fb)) {
      std::swap(a, b);
      std::swap(fa, fb);
    }
    if (std::fabs(fs) < std::fabs(best.Above())) best = look;
  }
  return best.ground;
}

Look LineOfSight::Between(const Look* above, const Look& below, const Look& noHeight) const {
  // Where the line would meet a surface that went straight from the one look to the other, or that
  // stayed level from the look below.
  const double height = above != nullptr ? above->height - above->Above() * (above->height - below.height) /
                                                               (above->Above() - below.Above())
                                         : below.dem.value;
  const Look there = At(height);
  return there.dem.kind == Kind::kNoData || there.dem.kind == Kind::kOutOfRange ? there : noHeight;
}

Look LineOfSight::Edge(Look inside, Look outside) const {
  while (std::fabs(inside.height - outside.height) > 0.01) {
    const Look middle = At(0.5 * (inside.height + outside.height));
    (Out(middle) ? outside : inside) = middle;
  }
  return inside;
}

GroundLocation LineOfSight::Meet() const {
  const Look first = At(start_);
  if (!std::isfinite(first.dem.x)) throw NoHeight(first);
  // Cells crossed per metre of height, along the grid's rows or its columns, whichever is more: to
  // where a straight line along the line of sight is 2 km further on, else to the bottom.
  const Geodetic further = GeodeticOf({first.ground.ground[0] + 2000.0 * first.ground.lineOfSight[0],
                                       first.ground.ground[1] + 2000.0 * first.ground.lineOfSight[1],
                                       first.ground.ground[2] + 2000.0 * first.ground.lineOfSight[2]});
  DemValue there = raster_.ValueAt(further.lon, further.lat);
  double drop = first.height - further.height;
  if (!std::isfinite(there.x)) {
    const Look bottom = At(kBottom);
    if (!std::isfinite(bottom.dem.x)) throw NoHeight(bottom);
    there = bottom.dem;
    drop = first.height - kBottom;
  }
  const double rate =
      kRateAllowance * std::max(std::fabs(first.dem.x - there.x), std::fabs(first.dem.y - there.y)) / drop;
  return Follow(first, rate);
}

GroundLocation LineOfSight::Follow(const Look& first, double rate) const {
  const double step = kStepCells / rate;
  // The last look with the line above the DEM; the first and the last since then where the DEM gave
  // no height; the last look inside the DEM, and the first after it outside.
  Look above{}, firstNoHeight{}, noHeight{}, inside{}, leaving{};
  bool anyAbove = false, anyNoHeight = false, anyInside = false, left = false;
  double nearing = 1.0;  // the fall of the line's height above the DEM a metre down the line
  for (Look look = first;;) {
    if (Out(look)) {
      if (anyInside && !left) {
        leaving = look;
        left = true;
      }
    } else {
      inside = look;
      anyInside = true;
      left = false;
    }
    if (look.dem.kind == Kind::kHeight) {
      if (look.Above() == 0.0) return look.ground;
      if (look.Above() < 0.0) {
        // Below the surface: the crossing lies since the last look above it, unless the DEM gave no
        // height in between (or the line came in from outside it).
        if (anyNoHeight) {
          throw NoHeight(Out(noHeight) ? Edge(look, noHeight) : Between(anyAbove ? &above : nullptr, look, noHeight));
        }
        if (!anyAbove) throw NoHeight(look);  // cannot be: the line starts above every height
        return Refine(above, look);
      }
      // How fast the line nears the surface: the DEM level until two looks tell.
      nearing =
          anyAbove && above.height > look.height ? (above.Above() - look.Above()) / (above.height - look.height) : 1.0;
      above = look;
      anyAbove = true;
      anyNoHeight = false;
    } else {
      if (!anyNoHeight) firstNoHeight = look;
      noHeight = look;
      anyNoHeight = true;
    }
    if (look.height <= kBottom) break;
    double down = step;
    if (Out(look)) {
      // Outside the grid: no nearer to it than its edge.
      const double beyond =
          std::max({-look.dem.x, look.dem.x - raster_.Width(), -look.dem.y, look.dem.y - raster_.Height()});
      down = std::max(down, 0.95 * beyond / rate);
    } else {
      // Half a cell at a time where the surface may be met, but first at the highest height around,
      // where a flat top is met at once.
      const Clear clear = Clearance(look, rate);
      if (clear.aboveHighest > 0.0) down = std::min(down, clear.aboveHighest);
      down = std::max(down, clear.safe);
      // Where the surface is within that reach, the look just past where the two last ones say it
      // lies brackets it narrowly.
      if (look.dem.kind == Kind::kHeight && nearing > 0.0) {
        down = std::min(
            down, std::max(kPastPredicted * look.Above() / nearing + kPastPredictedMetres, kSmallestStepShare * step));
      }
    }
    look = At(std::max(kBottom, look.height - std::max(down, kLeastDown)));
  }
  // Below every height the DEM can hold, and not met.
  if (left) {
    throw GeometryError("the line of sight leaves the DEM " + name_ + " " + Where(Edge(inside, leaving)) +
                        ", before it meets its surface");
  }
  // Started at the DEM's highest, the line may have passed over it higher up, and left it.
  if (!anyInside && first.height < kTop) return Follow(At(kTop), rate);
  if (!anyInside || !anyNoHeight) {
    const GroundLocation zero = ImageToGround(model_, row_, col_, 0.0, margin_);
    throw GeometryError("the line of sight passes beside the DEM " + name_ + ": at height 0 m it lies at " +
                        LonLat(zero.lon, zero.lat));
  }
  throw NoHeight(firstNoHeight);
}

}  // namespace

struct DemHeights::Parts {
  std::unique_ptr<gdal_part::DemRaster> raster;
  std::string name;
  double readWhole;
  std::optional<double> start{};  // Start(raster, readWhole), known at the first line of sight
};

DemHeights::DemHeights(const std::filesystem::path& file, double readWhole)
    : parts_(std::make_unique<Parts>(Parts{gdal_part::Get().openDem(file, kLowestGroundHeight, kHighestGroundHeight),
                                           file.string(), readWhole})) {}

DemHeights::~DemHeights() = default;

double DemHeights::HeightAt(double lon, double lat) const {
  const DemValue value = parts_->raster->ValueAt(lon, lat);
  const std::string& name = parts_->name;
  switch (value.kind) {
    case Kind::kHeight:
      return value.value;
    case Kind::kOutside:
      throw GeometryError(LonLat(lon, lat) + " lies outside the DEM " + name);
    case Kind::kUnplaced:
      throw GeometryError("the DEM " + name + " cannot place " + LonLat(lon, lat));
    case Kind::kNoData:
      throw GeometryError("the DEM " + name + " has no height at " + LonLat(lon, lat));
    case Kind::kOutOfRange:
      break;
  }
  throw GeometryError(OutOfRange(name, value.value, lon, lat));
}

GroundLocation DemHeights::GroundSeen(const SensorModel& model, double row, double col, double margin) const {
  if (!parts_->start) parts_->start = Start(*parts_->raster, parts_->readWhole);
  return LineOfSight(model, row, col, margin, *parts_->raster, parts_->name, *parts_->start).Meet();
}

GroundLocation ImageToGroundOn(const SensorModel& model, double row, double col, const HeightSource& heights,
                               double margin) {
  return heights.GroundSeen(model, row, col, margin);
}

}  // namespace geometry
