/*
 * Fits rational functions between ground and image coordinates to a simulated scene and writes
 * them as an RPC document. FitRpc samples the scene's exact geometry on a grid of pixels and
 * heights, scales the coordinates to about -1 to 1, and solves four separate ratios: line and
 * sample from the ground, longitude and latitude from the image. It then measures the worst
 * residuals with RpcGroundToImage and RpcImageToGround, which must apply the same scaling and term
 * order as the fit. WriteRpcDocument takes the finished fit and reports those residuals in the
 * document's comment.
 */
#include "tools/simulator/rpc_model.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "tools/simulator/least_squares.h"
#include "tools/simulator/number_text.h"
#include "tools/simulator/truth.h"
#include "tools/simulator/xml_building.h"

namespace simulator {
namespace {

// The grid has 21 x 21 x 9 = 3969 points for the 39 unknowns of each ratio, so the least squares
// are well overdetermined.
constexpr int kGridSide = 21;    // pixels along each image axis of the fit grid
constexpr int kGridHeights = 9;  // heights of the fit grid
// Number of solves. The first uses equal weights and each later one the weights of the solve
// before it.
constexpr int kReweightings = 4;

// Line and sample count from the sensor's pixel base, longitude and latitude are in degrees and
// the height is in metres.
struct FitPoint {
  double line, sample, height, lon, lat;  // RPC numbering
};

// Both polynomials share one set of terms. The result is finite only where the denominator does
// not vanish, which the fit does not enforce outside its points.
double Rational(const RpcTerms& num, const RpcTerms& den, const RpcTerms& t) {
  double n = 0.0, d = 0.0;
  for (size_t k = 0; k < t.size(); ++k) {
    n += num[k] * t[k];
    d += den[k] * t[k];
  }
  return n / d;
}

// Numerator and denominator (constant term 1) of target(terms) by the linearised least squares
// of target * den - num = 0, reweighted by the denominator of the previous round so that the
// residuals minimised are those of the ratio itself.
void FitRational(const std::vector<RpcTerms>& terms, const std::vector<double>& targets, RpcTerms& num, RpcTerms& den) {
  // The unknowns are 20 numerator coefficients and 19 of the denominator. Multiplying both
  // polynomials by one number leaves the ratio unchanged, so den[0] is fixed at 1 to make the
  // solution unique.
  const int m = static_cast<int>(terms.size()), n = 39;
  num.fill(0.0);
  den.fill(0.0);
  den[0] = 1.0;
  std::vector<double> weights(terms.size(), 1.0);
  for (int round = 0; round < kReweightings; ++round) {
    std::vector<double> a, b;
    a.reserve(static_cast<size_t>(m) * n);
    for (size_t p = 0; p < terms.size(); ++p) {
      const double w = weights[p];
      // One row states num·t - target·(den[1..19]·t) = target, the equation target·den = num with
      // the fixed den[0] moved to the right-hand side. Coefficients and right-hand side carry the
      // same weight.
      for (int k = 0; k < 20; ++k) a.push_back(w * terms[p][k]);
      for (int k = 1; k < 20; ++k) a.push_back(-w * targets[p] * terms[p][k]);
      b.push_back(w * targets[p]);
    }
    // The solver takes both arrays over, which is why they are built anew in each round.
    const std::vector<double> x = SolveLeastSquares(std::move(a), std::move(b), m, n);
    for (int k = 0; k < 20; ++k) num[k] = x[k];
    // The denominator follows the numerator in x and starts at its second coefficient: den[1] is
    // x[20] and den[19] is x[38].
    for (int k = 1; k < 20; ++k) den[k] = x[19 + k];
    for (size_t p = 0; p < terms.size(); ++p) {
      double d = 0.0;
      for (int k = 0; k < 20; ++k) d += den[k] * terms[p][k];
      // A row's residual is num - target·den. Multiplied by 1 / den it becomes num / den - target,
      // the error of the ratio itself, as far as the denominator has settled between rounds.
      weights[p] = 1.0 / d;
    }
  }
}

// With an offset at the middle and a scale of half the range, the ends of the range map to -1 and
// 1.
double Normalised(double value, double offset, double scale) { return (value - offset) / scale; }

// Straight-line distance in metres between two points at one height. Going through Earth-fixed
// coordinates avoids treating a degree of longitude as the same length at all latitudes.
double GroundDistance(double lon1, double lat1, double lon2, double lat2, double height) {
  return Norm(EarthFixedFromGeodetic({lon1, lat1, height}) - EarthFixedFromGeodetic({lon2, lat2, height}));
}

}  // namespace

// The 20 products of x, y and h up to the third degree, in the order of the RPC00B terms. A
// coefficient is known only by its position, so a changed order would still fit here but be
// misread by other software. For ground to image, x is longitude and y latitude; for image to
// ground, x is sample and y line.
RpcTerms RpcTermsOf(double x, double y, double h) {
  return {1.0,       x,         y,         h,         x * y,     x * h,     y * h,     x * x,     y * y,     h * h,
          x * y * h, x * x * x, x * y * y, x * h * h, x * x * y, y * y * y, y * h * h, x * x * h, y * y * h, h * h * h};
}

// The number of the first pixel's centre: PHR counts from 1 and PNEO from 0.
int RpcPixelBase(Sensor sensor) { return sensor == Sensor::Phr ? 1 : 0; }
// The fit spans 4000 m of height around the scene's ground. This range sets both the sampled
// heights and the height offset and scale, so ground at 200 m gives -800 to 3200 m, an offset of
// 1200 and a scale of 2000.
double RpcLowestHeight(const Scene& scene) { return scene.config.groundHeight - 1000.0; }
double RpcHighestHeight(const Scene& scene) { return scene.config.groundHeight + 3000.0; }

// The order of the steps matters: the ranges come from the fit grid alone, the scales from the
// ranges, the ratios from the scaled points, and the residuals from the finished ratios.
RpcFit FitRpc(const Scene& scene) {
  RpcFit rpc;
  const int base = RpcPixelBase(scene.config.sensor);
  const double rows = scene.config.rows, cols = scene.config.columns;
  const double low = RpcLowestHeight(scene), high = RpcHighestHeight(scene);
  rpc.pixelBase = base;
  std::vector<FitPoint> points;
  for (int k = 0; k < kGridHeights; ++k) {
    // The nine heights lie 500 m apart, both ends included; the scene's own ground height is the
    // third.
    const double height = low + (high - low) * k / (kGridHeights - 1);
    for (int i = 0; i < kGridSide; ++i)
      for (int j = 0; j < kGridSide; ++j) {
        // The grid includes the first and last pixel centres. With 2001 rows the step is 100, so i
        // = 0 gives row 1 and i = 20 gives row 2001. Positions between pixel centres are allowed.
        const double row = 1.0 + (rows - 1.0) * i / (kGridSide - 1), col = 1.0 + (cols - 1.0) * j / (kGridSide - 1);
        const Geodetic g = GroundPointOfPixelAt(scene, row, col, height);
        // The scene counts rows and columns from 1; subtracting 1 and adding the base moves them
        // to the RPC's numbering.
        points.push_back({row - 1.0 + base, col - 1.0 + base, height, g.lonDeg, g.latDeg});
      }
  }
  // These are iterators into points, so their values are copied out below before more points are
  // appended, which may move the storage.
  const auto [lonMin, lonMax] = std::minmax_element(points.begin(), points.end(),
                                                    [](const FitPoint& a, const FitPoint& b) { return a.lon < b.lon; });
  const auto [latMin, latMax] = std::minmax_element(points.begin(), points.end(),
                                                    [](const FitPoint& a, const FitPoint& b) { return a.lat < b.lat; });
  rpc.firstLon = lonMin->lon;
  rpc.lastLon = lonMax->lon;
  rpc.firstLat = latMin->lat;
  rpc.lastLat = latMax->lat;
  // The image range runs between pixel centres, not outer pixel edges.
  rpc.firstRow = rpc.firstCol = base;
  rpc.lastRow = base + rows - 1.0;
  rpc.lastCol = base + cols - 1.0;
  // Offsets are the middles of the ranges and scales their halves. Without this the cubic terms of
  // degrees, metres and pixels would differ by many orders of magnitude and spoil the least
  // squares.
  rpc.lonOff = 0.5 * (rpc.firstLon + rpc.lastLon);
  rpc.lonScale = 0.5 * (rpc.lastLon - rpc.firstLon);
  rpc.latOff = 0.5 * (rpc.firstLat + rpc.lastLat);
  rpc.latScale = 0.5 * (rpc.lastLat - rpc.firstLat);
  rpc.heightOff = 0.5 * (low + high);
  rpc.heightScale = 0.5 * (high - low);
  rpc.lineOff = base + 0.5 * (rows - 1.0);
  rpc.lineScale = 0.5 * (rows - 1.0);
  rpc.sampOff = base + 0.5 * (cols - 1.0);
  rpc.sampScale = 0.5 * (cols - 1.0);

  // Entry p of these vectors belongs to point p, since FitRational pairs terms and targets by
  // index.
  std::vector<RpcTerms> groundTerms, imageTerms;
  std::vector<double> lines, samples, lons, lats;
  for (const FitPoint& p : points) {
    const double h = Normalised(p.height, rpc.heightOff, rpc.heightScale);
    groundTerms.push_back(
        RpcTermsOf(Normalised(p.lon, rpc.lonOff, rpc.lonScale), Normalised(p.lat, rpc.latOff, rpc.latScale), h));
    imageTerms.push_back(RpcTermsOf(Normalised(p.sample, rpc.sampOff, rpc.sampScale),
                                    Normalised(p.line, rpc.lineOff, rpc.lineScale), h));
    lines.push_back(Normalised(p.line, rpc.lineOff, rpc.lineScale));
    samples.push_back(Normalised(p.sample, rpc.sampOff, rpc.sampScale));
    lons.push_back(Normalised(p.lon, rpc.lonOff, rpc.lonScale));
    lats.push_back(Normalised(p.lat, rpc.latOff, rpc.latScale));
  }
  // The two directions are fitted independently, so going to the ground and back returns the
  // starting pixel only to within the residuals.
  FitRational(groundTerms, lines, rpc.lineNum, rpc.lineDen);
  FitRational(groundTerms, samples, rpc.sampNum, rpc.sampDen);
  FitRational(imageTerms, lons, rpc.lonNum, rpc.lonDen);
  FitRational(imageTerms, lats, rpc.latNum, rpc.latDen);

  // The accuracy: worst residuals over the fit grid and the truth grid.
  for (const TruthPoint& t : TruthGrid(scene))
    points.push_back({t.row - 1.0 + base, t.col - 1.0 + base, t.height, t.lon, t.lat});
  // The points now include the truth grid, which took no part in the fit, so the figures also test
  // the model between its own points.
  for (const FitPoint& p : points) {
    const auto image = RpcGroundToImage(rpc, p.lon, p.lat, p.height);
    // The pixel figure is the larger error along a single axis, not the distance in the image.
    rpc.worstPixels = std::max({rpc.worstPixels, std::fabs(image[0] - p.line), std::fabs(image[1] - p.sample)});
    const auto ground = RpcImageToGround(rpc, p.line, p.sample, p.height);
    rpc.worstMetres = std::max(rpc.worstMetres, GroundDistance(ground[0], ground[1], p.lon, p.lat, p.height));
  }
  return rpc;
}

// Returns line, then sample, in the RPC's numbering. The ratios yield normalised values, which the
// scale and offset turn back into pixels. Heights or positions outside the fitted ranges are
// extrapolated without a warning.
std::array<double, 2> RpcGroundToImage(const RpcFit& rpc, double lonDeg, double latDeg, double height) {
  const RpcTerms t =
      RpcTermsOf(Normalised(lonDeg, rpc.lonOff, rpc.lonScale), Normalised(latDeg, rpc.latOff, rpc.latScale),
                 Normalised(height, rpc.heightOff, rpc.heightScale));
  return {Rational(rpc.lineNum, rpc.lineDen, t) * rpc.lineScale + rpc.lineOff,
          Rational(rpc.sampNum, rpc.sampDen, t) * rpc.sampScale + rpc.sampOff};
}

// Returns longitude, then latitude, in degrees. The sample goes in as the first variable and the
// line as the second, matching imageTerms in FitRpc, although the parameters come in the other
// order.
std::array<double, 2> RpcImageToGround(const RpcFit& rpc, double line, double sample, double height) {
  const RpcTerms t =
      RpcTermsOf(Normalised(sample, rpc.sampOff, rpc.sampScale), Normalised(line, rpc.lineOff, rpc.lineScale),
                 Normalised(height, rpc.heightOff, rpc.heightScale));
  return {Rational(rpc.lonNum, rpc.lonDen, t) * rpc.lonScale + rpc.lonOff,
          Rational(rpc.latNum, rpc.latDen, t) * rpc.latScale + rpc.latOff};
}

namespace {

void AddCoefficients(pugi::xml_node parent, const char* prefix, const RpcTerms& values) {
  for (size_t k = 0; k < values.size(); ++k) {
    // Names count from 1 while the array counts from 0, so values[0] becomes _COEFF_1 and
    // values[19] becomes _COEFF_20.
    const std::string name = std::string(prefix) + "_COEFF_" + std::to_string(k + 1);
    AddText(parent, name.c_str(), ShortestText(values[k]));
  }
}

}  // namespace

// Builds the XML tree in memory and returns it as text. The fit is passed in finished, so the
// figures in the comment and the coefficients come from the same model.
std::string WriteRpcDocument(const Scene& scene, const RpcFit& rpc) {
  const char* profile = scene.config.sensor == Sensor::Phr ? "PHR_SENSOR" : "PNEO_SENSOR";
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  // XML allows no double hyphen inside a comment, so keep one out when changing this wording. The
  // pixel numbering is spelled out because it differs between the two sensors.
  const std::string comment =
      " Simulated RPC model written by pleiades-simulate, fitted to the scene's truth; worst residual " +
      SignificantText(rpc.worstPixels, 2) + " pixel ground to image, " + SignificantText(rpc.worstMetres, 2) +
      " m image to ground, over its fit grid and the truth grid. Pixels are numbered from " +
      std::to_string(rpc.pixelBase) + " at the centre of the first one (the document's ROW/COL " +
      (rpc.pixelBase == 1 ? std::string("itself") : "minus 1") + "); see samples/README.md ";
  document.append_child(pugi::node_comment).set_value(comment.c_str());
  pugi::xml_node root = document.append_child("Dimap_Document");
  root.append_attribute("version") = "1.2";
  pugi::xml_node id = AddElement(root, "Metadata_Identification");
  pugi::xml_node format = AddText(id, "METADATA_FORMAT", "DIMAP");
  format.append_attribute("version") = "3.0";
  format.append_attribute("profile") = profile;
  AddText(id, "METADATA_PROFILE", profile);
  AddText(id, "METADATA_SUBPROFILE", "RPC");
  AddText(id, "METADATA_LANGUAGE", "en");

  pugi::xml_node model = AddElement(root, "Rational_Function_Model");
  pugi::xml_node reference = AddElement(model, "Resource_Reference");
  AddText(reference, "RESOURCE_TITLE", "NITF").append_attribute("version") = "2.1";
  AddText(reference, "RESOURCE_ID", "RPC00B");
  pugi::xml_node global = AddElement(model, "Global_RFM");
  pugi::xml_node validity = AddElement(global, "RFM_Validity");
  // A normalised value times its scale plus its offset gives the coordinate back, so a reader
  // needs both numbers of each pair.
  const std::pair<const char*, double> scales[] = {{"LONG_SCALE", rpc.lonScale},      {"LONG_OFF", rpc.lonOff},
                                                   {"LAT_SCALE", rpc.latScale},       {"LAT_OFF", rpc.latOff},
                                                   {"HEIGHT_SCALE", rpc.heightScale}, {"HEIGHT_OFF", rpc.heightOff},
                                                   {"SAMP_SCALE", rpc.sampScale},     {"SAMP_OFF", rpc.sampOff},
                                                   {"LINE_SCALE", rpc.lineScale},     {"LINE_OFF", rpc.lineOff}};
  for (const auto& [name, value] : scales) AddText(validity, name, ShortestText(value));
  pugi::xml_node groundDomain = AddElement(validity, "GroundtoImage_Validity_Domain");
  AddText(groundDomain, "FIRST_LON", ShortestText(rpc.firstLon));
  AddText(groundDomain, "FIRST_LAT", ShortestText(rpc.firstLat));
  AddText(groundDomain, "LAST_LON", ShortestText(rpc.lastLon));
  AddText(groundDomain, "LAST_LAT", ShortestText(rpc.lastLat));
  pugi::xml_node imageDomain = AddElement(validity, "ImagetoGround_Validity_Domain");
  AddText(imageDomain, "FIRST_COL", ShortestText(rpc.firstCol));
  // The limits are in the same pixel numbering as the offsets: a PHR image of 1000 columns runs
  // from 1 to 1000, a PNEO one from 0 to 999.
  AddText(imageDomain, "FIRST_ROW", ShortestText(rpc.firstRow));
  AddText(imageDomain, "LAST_COL", ShortestText(rpc.lastCol));
  AddText(imageDomain, "LAST_ROW", ShortestText(rpc.lastRow));

  // The truth is exact: no bias error beyond the fit's own residuals.
  pugi::xml_node groundToImage = AddElement(global, "GroundtoImage_Values");
  // The coefficients are written exactly, not rounded, so the model a reader evaluates is the one
  // whose residuals were measured.
  AddCoefficients(groundToImage, "SAMP_DEN", rpc.sampDen);
  AddCoefficients(groundToImage, "SAMP_NUM", rpc.sampNum);
  AddCoefficients(groundToImage, "LINE_DEN", rpc.lineDen);
  AddCoefficients(groundToImage, "LINE_NUM", rpc.lineNum);
  AddText(groundToImage, "ERR_BIAS_COL", "0", "m");
  AddText(groundToImage, "ERR_BIAS_ROW", "0", "m");
  pugi::xml_node imageToGround = AddElement(global, "ImagetoGround_Values");
  AddCoefficients(imageToGround, "LON_DEN", rpc.lonDen);
  AddCoefficients(imageToGround, "LON_NUM", rpc.lonNum);
  AddCoefficients(imageToGround, "LAT_DEN", rpc.latDen);
  AddCoefficients(imageToGround, "LAT_NUM", rpc.latNum);
  AddText(imageToGround, "ERR_BIAS_LON", "0", "m");
  AddText(imageToGround, "ERR_BIAS_LAT", "0", "m");

  std::ostringstream text;
  // The encoding passed here must agree with the one named in the declaration above.
  document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace simulator
