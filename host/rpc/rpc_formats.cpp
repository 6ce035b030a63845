/*
 * Turns a fitted RPC into text in two layouts: GDAL's "NAME: value" lines and a DIMAP XML tree
 * built with pugixml. Both writers first reduce the fit's check residuals to metres through
 * ErrorsOf, then write offsets, scales and coefficients, formatting the numbers with
 * ShortestNumberText. Only values that are pixel positions pass through the numbering helpers;
 * scales and coefficients go out as fitted. The functions share no state and touch no disk.
 */
#include "host/rpc/rpc_formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <pugixml.hpp>

namespace rpc {
namespace {

// The root mean square of a residual about its mean, from its rms and mean.
double AboutMean(double rms, double mean) { return std::sqrt(std::max(0.0, rms * rms - mean * mean)); }

void AppendLine(std::string& text, std::string_view name, double value) {
  text.append(name);
  text.append(": ");
  text.append(ShortestNumberText(value));
  text.push_back('\n');
}

// Suffixes count from 1 while the array counts from 0, so values[0], the constant term, is written
// as NAME_1 and values[19] as NAME_20.
void AppendCoefficients(std::string& text, std::string_view name, const RpcTerms& values) {
  for (size_t k = 0; k < values.size(); ++k)
    AppendLine(text, std::string(name) + "_" + std::to_string(k + 1), values[k]);
}

pugi::xml_node Element(pugi::xml_node parent, const char* name) { return parent.append_child(name); }

// Returns the new node so that a caller can hang attributes on it. pugixml copies both strings, so
// temporaries may be passed.
pugi::xml_node Text(pugi::xml_node parent, const char* name, const std::string& value) {
  pugi::xml_node node = parent.append_child(name);
  node.text().set(value.c_str());
  return node;
}

pugi::xml_node Number(pugi::xml_node parent, const char* name, double value) {
  return Text(parent, name, ShortestNumberText(value));
}

void Coefficients(pugi::xml_node parent, const char* prefix, const RpcTerms& values) {
  for (size_t k = 0; k < values.size(); ++k) {
    const std::string name = std::string(prefix) + "_COEFF_" + std::to_string(k + 1);
    Number(parent, name.c_str(), values[k]);
  }
}

}  // namespace

// std::to_chars without a precision gives the shortest digits that round-trip and ignores the
// locale, so 0.1 becomes "0.1" and the decimal mark is a point everywhere. It writes no
// terminating zero, hence the string is built from the two pointers.
std::string ShortestNumberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw std::logic_error("a double that has no text");
  return {buffer, end};
}

FitErrors ErrorsOf(const ModelRpc& fit) {
  const GridResiduals& r = fit.check;
  FitErrors e;
  e.biasRow = std::fabs(r.meanLine) * fit.metresPerRow;
  e.biasCol = std::fabs(r.meanSample) * fit.metresPerCol;
  // The spread about the mean follows from rms^2 = mean^2 + spread^2: an rms of 0.5 and a mean of
  // 0.3 pixel leave 0.4 pixel, then scaled to metres. AboutMean clamps at 0 because rounding can
  // make the difference slightly negative when the residual is almost constant.
  e.randomRow = AboutMean(r.rmsLine, r.meanLine) * fit.metresPerRow;
  e.randomCol = AboutMean(r.rmsSample, r.meanSample) * fit.metresPerCol;
  // These residuals are already in metres on the ground, so no pixel size is applied.
  e.biasNorth = std::fabs(r.meanNorthMetres);
  e.biasEast = std::fabs(r.meanEastMetres);
  // The mean of the two squares, not their sum: axes of 3 m and 4 m give about 3.54 m per axis,
  // not 5 m.
  e.bias = std::sqrt(0.5 * (e.biasRow * e.biasRow + e.biasCol * e.biasCol));
  e.random = std::sqrt(0.5 * (e.randomRow * e.randomRow + e.randomCol * e.randomCol));
  return e;
}

// Only the last extension is dropped: a.b.tif gives a.b_RPC.TXT in the same directory.
std::filesystem::path GdalRpcFileOf(const std::filesystem::path& image) {
  return image.parent_path() / (image.stem().string() + "_RPC.TXT");
}

std::string GdalRpcText(const ModelRpc& fit, const FileOrigin& file) {
  const Rpc00b& rpc = fit.rpc;
  const FitErrors errors = ErrorsOf(fit);
  std::string text;
  AppendLine(text, "ERR_BIAS", errors.bias);
  AppendLine(text, "ERR_RAND", errors.random);
  // A shift of the image's numbers is a shift of the offsets, exactly.
  AppendLine(text, "LINE_OFF", GdalRpcRow(rpc.lineOff, file));
  AppendLine(text, "SAMP_OFF", GdalRpcCol(rpc.sampOff, file));
  AppendLine(text, "LAT_OFF", rpc.latOff);
  AppendLine(text, "LONG_OFF", rpc.lonOff);
  AppendLine(text, "HEIGHT_OFF", rpc.heightOff);
  // Scales and coefficients need no conversion: the functions see (line - offset) / scale, which
  // stays the same when line and offset move by the same amount.
  AppendLine(text, "LINE_SCALE", rpc.lineScale);
  AppendLine(text, "SAMP_SCALE", rpc.sampScale);
  AppendLine(text, "LAT_SCALE", rpc.latScale);
  AppendLine(text, "LONG_SCALE", rpc.lonScale);
  AppendLine(text, "HEIGHT_SCALE", rpc.heightScale);
  // This layout carries the ground-to-image functions only; rpc.lon and rpc.lat are not written
  // here.
  AppendCoefficients(text, "LINE_NUM_COEFF", rpc.line.num);
  AppendCoefficients(text, "LINE_DEN_COEFF", rpc.line.den);
  AppendCoefficients(text, "SAMP_NUM_COEFF", rpc.sample.num);
  AppendCoefficients(text, "SAMP_DEN_COEFF", rpc.sample.den);
  return text;
}

// Builds the whole tree in memory, in the order the elements are to appear, and serialises it at
// the end. The node handles point into document, so they are valid only while it lives.
std::string DimapRpcDocument(const ModelRpc& fit, const ProfileNumbering& numbering, std::string_view comment) {
  // Checked before anything is built, since XML forbids a double hyphen inside a comment.
  if (comment.find("--") != std::string_view::npos) throw std::invalid_argument("an XML comment cannot hold --");
  const Rpc00b& rpc = fit.rpc;
  const FitErrors errors = ErrorsOf(fit);
  const std::string profile(numbering.profile);
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  // The padding spaces also keep a comment that ends in a hyphen from running into the closing
  // mark, which would form a forbidden double hyphen.
  document.append_child(pugi::node_comment).set_value((" " + std::string(comment) + " ").c_str());
  pugi::xml_node root = Element(document, "Dimap_Document");
  root.append_attribute("version") = "1.2";
  pugi::xml_node id = Element(root, "Metadata_Identification");
  pugi::xml_node format = Text(id, "METADATA_FORMAT", "DIMAP");
  format.append_attribute("version") = "3.0";
  format.append_attribute("profile") = profile.c_str();
  Text(id, "METADATA_PROFILE", profile);
  Text(id, "METADATA_SUBPROFILE", "RPC");
  Text(id, "METADATA_LANGUAGE", "en");

  pugi::xml_node model = Element(root, "Rational_Function_Model");
  pugi::xml_node reference = Element(model, "Resource_Reference");
  Text(reference, "RESOURCE_TITLE", "NITF").append_attribute("version") = "2.1";
  Text(reference, "RESOURCE_ID", "RPC00B");
  pugi::xml_node global = Element(model, "Global_RFM");
  pugi::xml_node validity = Element(global, "RFM_Validity");
  // Pixel 0's centre in the profile's numbering; rows and columns share it.
  const double first = ProfileRpcNumber(0.0, numbering);
  // The table fixes the order of the elements. Only SAMP_OFF and LINE_OFF are pixel positions, so
  // only they are converted.
  const std::pair<const char*, double> scales[] = {
      {"LONG_SCALE", rpc.lonScale},      {"LONG_OFF", rpc.lonOff},
      {"LAT_SCALE", rpc.latScale},       {"LAT_OFF", rpc.latOff},
      {"HEIGHT_SCALE", rpc.heightScale}, {"HEIGHT_OFF", rpc.heightOff},
      {"SAMP_SCALE", rpc.sampScale},     {"SAMP_OFF", ProfileRpcNumber(rpc.sampOff, numbering)},
      {"LINE_SCALE", rpc.lineScale},     {"LINE_OFF", ProfileRpcNumber(rpc.lineOff, numbering)},
  };
  for (const auto& [name, value] : scales) Number(validity, name, value);
  pugi::xml_node groundDomain = Element(validity, "GroundtoImage_Validity_Domain");
  Number(groundDomain, "FIRST_LON", fit.minLon);
  Number(groundDomain, "FIRST_LAT", fit.minLat);
  Number(groundDomain, "LAST_LON", fit.maxLon);
  Number(groundDomain, "LAST_LAT", fit.maxLat);
  // GDAL reads FIRST_COL as the number of the first pixel's centre, of rows and columns alike.
  pugi::xml_node imageDomain = Element(validity, "ImagetoGround_Validity_Domain");
  Number(imageDomain, "FIRST_COL", first);
  Number(imageDomain, "FIRST_ROW", first);
  // The last centre is count - 1 in the fit's numbering, which starts at 0: 1000 columns end at
  // 999 before conversion.
  Number(imageDomain, "LAST_COL", ProfileRpcNumber(fit.columns - 1.0, numbering));
  Number(imageDomain, "LAST_ROW", ProfileRpcNumber(fit.rows - 1.0, numbering));

  pugi::xml_node groundToImage = Element(global, "GroundtoImage_Values");
  // Denominators come before numerators here, the reverse of the GDAL text.
  Coefficients(groundToImage, "SAMP_DEN", rpc.sample.den);
  Coefficients(groundToImage, "SAMP_NUM", rpc.sample.num);
  Coefficients(groundToImage, "LINE_DEN", rpc.line.den);
  Coefficients(groundToImage, "LINE_NUM", rpc.line.num);
  Number(groundToImage, "ERR_BIAS_COL", errors.biasCol).append_attribute("unit") = "m";
  Number(groundToImage, "ERR_BIAS_ROW", errors.biasRow).append_attribute("unit") = "m";
  pugi::xml_node imageToGround = Element(global, "ImagetoGround_Values");
  Coefficients(imageToGround, "LON_DEN", rpc.lon.den);
  Coefficients(imageToGround, "LON_NUM", rpc.lon.num);
  Coefficients(imageToGround, "LAT_DEN", rpc.lat.den);
  Coefficients(imageToGround, "LAT_NUM", rpc.lat.num);
  // The longitude error is the eastward one and the latitude error the northward one, both in
  // metres rather than degrees, as the unit attribute says.
  Number(imageToGround, "ERR_BIAS_LON", errors.biasEast).append_attribute("unit") = "m";
  Number(imageToGround, "ERR_BIAS_LAT", errors.biasNorth).append_attribute("unit") = "m";

  std::ostringstream text;
  // The encoding given here must agree with the one in the declaration above. As the document has
  // its own declaration, pugixml adds no second one.
  document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace rpc
