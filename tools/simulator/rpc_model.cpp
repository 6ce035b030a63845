/*
 * Fits a rational function model to the scene's exact geometry and writes it as an XML document.
 * FitRpc samples ground points over a grid of pixels and heights, derives the validity ranges and
 * normalisation from them, fits the coefficients, then measures the worst errors in both
 * directions. WriteRpcDocument takes that result as it is and computes nothing anew, so the two
 * must be given the same scene. Pixel coordinates in the result count from the sensor's own base,
 * while the scene counts from 1.
 */
#include "tools/simulator/rpc_model.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "tools/simulator/number_text.h"
#include "tools/simulator/truth.h"
#include "tools/simulator/xml_building.h"

namespace simulator {
namespace {

// The grid has 21 * 21 * 9 = 3969 points; both sides must stay above 1, since the spacing divides
// by side - 1.
constexpr int kGridSide = 21;    // pixels along each image axis of the fit grid
constexpr int kGridHeights = 9;  // heights of the fit grid

// The straight chord in metres between two positions at one height, which turns a residual in
// degrees into a length.
double GroundDistance(double lon1, double lat1, double lon2, double lat2, double height) {
  return Norm(EarthFixedFromGeodetic({lon1, lat1, height}) - EarthFixedFromGeodetic({lon2, lat2, height}));
}

}  // namespace

// A scene pixel p, counted from 1, becomes p - 1 + base: unchanged for Phr, one less for any other
// sensor.
int RpcPixelBase(Sensor sensor) { return sensor == Sensor::Phr ? 1 : 0; }
// The two bounds span 4000 m around the scene's ground height, reaching further up than down. They
// set both the fitted heights and the height normalisation.
double RpcLowestHeight(const Scene& scene) { return scene.config.groundHeight - 1000.0; }
double RpcHighestHeight(const Scene& scene) { return scene.config.groundHeight + 3000.0; }

RpcFit FitRpc(const Scene& scene) {
  // The variable shares its name with the namespace; `rpc::` still finds the namespace, because
  // lookup before `::` ignores variables.
  RpcFit rpc;
  const int base = RpcPixelBase(scene.config.sensor);
  const double rows = scene.config.rows, cols = scene.config.columns;
  const double low = RpcLowestHeight(scene), high = RpcHighestHeight(scene);
  rpc.pixelBase = base;
  std::vector<rpc::RpcPoint> points;
  for (int k = 0; k < kGridHeights; ++k) {
    // Steps of 4000 / 8 = 500 m, with both end heights included.
    const double height = low + (high - low) * k / (kGridHeights - 1);
    for (int i = 0; i < kGridSide; ++i)
      for (int j = 0; j < kGridSide; ++j) {
        // Runs from the centre of the first pixel to that of the last: 2001 rows give rows 1, 101,
        // 201 and so on to 2001. Positions may be fractional for other sizes.
        const double row = 1.0 + (rows - 1.0) * i / (kGridSide - 1), col = 1.0 + (cols - 1.0) * j / (kGridSide - 1);
        const Geodetic g = GroundPointOfPixelAt(scene, row, col, height);
        // Points carry the base's numbering from here on, so the fitted model answers in it
        // directly.
        points.push_back({row - 1.0 + base, col - 1.0 + base, height, g.lonDeg, g.latDeg});
      }
  }
  const auto byLon = [](const rpc::RpcPoint& a, const rpc::RpcPoint& b) { return a.lon < b.lon; };
  const auto byLat = [](const rpc::RpcPoint& a, const rpc::RpcPoint& b) { return a.lat < b.lat; };
  // These are iterators into `points`. Their values must be copied out before the truth grid is
  // appended below, since growing the vector can invalidate them.
  const auto [lonMin, lonMax] = std::minmax_element(points.begin(), points.end(), byLon);
  const auto [latMin, latMax] = std::minmax_element(points.begin(), points.end(), byLat);
  rpc.firstLon = lonMin->lon;
  rpc.lastLon = lonMax->lon;
  rpc.firstLat = latMin->lat;
  rpc.lastLat = latMax->lat;
  rpc.firstRow = rpc.firstCol = base;
  rpc.lastRow = base + rows - 1.0;
  rpc.lastCol = base + cols - 1.0;
  rpc::Rpc00b& model = rpc.model;
  // Each offset is the middle of a range and each scale half its width, so the fit grid's
  // coordinates normalise to between -1 and 1.
  model.lonOff = 0.5 * (rpc.firstLon + rpc.lastLon);
  model.lonScale = 0.5 * (rpc.lastLon - rpc.firstLon);
  model.latOff = 0.5 * (rpc.firstLat + rpc.lastLat);
  model.latScale = 0.5 * (rpc.lastLat - rpc.firstLat);
  // With the bounds above, the offset is the ground height plus 1000 m and the scale is 2000 m.
  model.heightOff = 0.5 * (low + high);
  model.heightScale = 0.5 * (high - low);
  model.lineOff = base + 0.5 * (rows - 1.0);
  model.lineScale = 0.5 * (rows - 1.0);
  model.sampOff = base + 0.5 * (cols - 1.0);
  model.sampScale = 0.5 * (cols - 1.0);
  // Undamped: the exact truth is fitted to 1e-8 pixel however ill-conditioned its design.
  rpc::FitRpc00b(model, points, rpc::Damping::kNone);

  // The accuracy: worst residuals over the fit grid and the truth grid.
  for (const TruthPoint& t : TruthGrid(scene))
    points.push_back({t.row - 1.0 + base, t.col - 1.0 + base, t.height, t.lon, t.lat});
  // The truth points joined the vector only after the fit, so they test the model at places that
  // did not shape it.
  for (const rpc::RpcPoint& p : points) {
    const auto image = rpc::GroundToImage(model, p.lon, p.lat, p.height);
    // The larger of the line and sample errors counts, not their combined distance.
    rpc.worstPixels = std::max({rpc.worstPixels, std::fabs(image[0] - p.line), std::fabs(image[1] - p.sample)});
    // The inverse direction is checked from the true pixel, not from the one just computed, so the
    // errors of the two directions do not add up.
    const auto ground = rpc::ImageToGround(model, p.line, p.sample, p.height);
    rpc.worstMetres = std::max(rpc.worstMetres, GroundDistance(ground[0], ground[1], p.lon, p.lat, p.height));
  }
  return rpc;
}

namespace {

// Element names count from 1 while the array counts from 0: values[0] under the prefix SAMP_DEN
// becomes SAMP_DEN_COEFF_1.
void AddCoefficients(pugi::xml_node parent, const char* prefix, const rpc::RpcTerms& values) {
  for (size_t k = 0; k < values.size(); ++k) {
    const std::string name = std::string(prefix) + "_COEFF_" + std::to_string(k + 1);
    AddText(parent, name.c_str(), ShortestText(values[k]));
  }
}

}  // namespace

// The nodes below are light handles into `document`, which owns the tree, so it has to live until
// the text is saved.
std::string WriteRpcDocument(const Scene& scene, const RpcFit& rpc) {
  const char* profile = scene.config.sensor == Sensor::Phr ? "PHR_SENSOR" : "PNEO_SENSOR";
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  // The residuals are rounded to two significant digits for the reader; the numbering note lets a
  // user relate model pixels to the document's ROW/COL.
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
  const rpc::Rpc00b& rfm = rpc.model;
  const std::pair<const char*, double> scales[] = {{"LONG_SCALE", rfm.lonScale},      {"LONG_OFF", rfm.lonOff},
                                                   {"LAT_SCALE", rfm.latScale},       {"LAT_OFF", rfm.latOff},
                                                   {"HEIGHT_SCALE", rfm.heightScale}, {"HEIGHT_OFF", rfm.heightOff},
                                                   {"SAMP_SCALE", rfm.sampScale},     {"SAMP_OFF", rfm.sampOff},
                                                   {"LINE_SCALE", rfm.lineScale},     {"LINE_OFF", rfm.lineOff}};
  // The shortest text that reads back exactly keeps the written model identical to the one whose
  // residuals were measured.
  for (const auto& [name, value] : scales) AddText(validity, name, ShortestText(value));
  // The longitude and latitude extremes of the fit grid over all its heights, so the box is wider
  // than the footprint at any single height can be assumed to be.
  pugi::xml_node groundDomain = AddElement(validity, "GroundtoImage_Validity_Domain");
  AddText(groundDomain, "FIRST_LON", ShortestText(rpc.firstLon));
  AddText(groundDomain, "FIRST_LAT", ShortestText(rpc.firstLat));
  AddText(groundDomain, "LAST_LON", ShortestText(rpc.lastLon));
  AddText(groundDomain, "LAST_LAT", ShortestText(rpc.lastLat));
  // The centres of the first and last pixels in the model's own numbering, so a Phr image of 2001
  // rows runs from 1 to 2001 and others from 0 to 2000.
  pugi::xml_node imageDomain = AddElement(validity, "ImagetoGround_Validity_Domain");
  AddText(imageDomain, "FIRST_COL", ShortestText(rpc.firstCol));
  AddText(imageDomain, "FIRST_ROW", ShortestText(rpc.firstRow));
  AddText(imageDomain, "LAST_COL", ShortestText(rpc.lastCol));
  AddText(imageDomain, "LAST_ROW", ShortestText(rpc.lastRow));

  // The truth is exact: no bias error beyond the fit's own residuals.
  pugi::xml_node groundToImage = AddElement(global, "GroundtoImage_Values");
  // The ground to image direction holds the sample and line ratios; longitude and latitude go into
  // the block after it.
  AddCoefficients(groundToImage, "SAMP_DEN", rfm.sample.den);
  AddCoefficients(groundToImage, "SAMP_NUM", rfm.sample.num);
  AddCoefficients(groundToImage, "LINE_DEN", rfm.line.den);
  AddCoefficients(groundToImage, "LINE_NUM", rfm.line.num);
  AddText(groundToImage, "ERR_BIAS_COL", "0", "m");
  AddText(groundToImage, "ERR_BIAS_ROW", "0", "m");
  pugi::xml_node imageToGround = AddElement(global, "ImagetoGround_Values");
  AddCoefficients(imageToGround, "LON_DEN", rfm.lon.den);
  AddCoefficients(imageToGround, "LON_NUM", rfm.lon.num);
  AddCoefficients(imageToGround, "LAT_DEN", rfm.lat.den);
  AddCoefficients(imageToGround, "LAT_NUM", rfm.lat.num);
  AddText(imageToGround, "ERR_BIAS_LON", "0", "m");
  AddText(imageToGround, "ERR_BIAS_LAT", "0", "m");

  std::ostringstream text;
  // The encoding is passed explicitly so that the bytes agree with the declaration added at the
  // top.
  document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace simulator
