// pleiades-host rpc: a terrain-independent RPC00B fitted to a scene's record model
// (host/rpc/model_rpc.h), written where GIS tools read it (host/rpc/rpc_formats.h):
// - gdal: GDAL's RPC text file beside each image file the document names (IMG_X_R1C2_RPC.TXT beside
//   IMG_X_R1C2.TIF), each in that file's own numbering, shifted by its tile's place in the scene as
//   GDAL places the tile (tile_layout.h); with --output, in that folder instead;
// - dimap: an RPC document in the ground segment's layout, in the profile's numbering;
// - json: the coefficients, offsets and scales, the numbering, the residuals and the scene.
// The fit's figures go to standard error; dimap and json go to standard output unless --output
// names a file (or a folder, for the default name). Nothing is written inside an archive, nor
// beside a user's files in one: there --output is needed for gdal. A file the document names (its
// RPC model, say) is never replaced; any other file of the name is, whole (output_file.h).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "host/geometry/located_point.h"
#include "host/program/commands.h"
#include "host/program/delivery_kind.h"
#include "host/program/interruption.h"
#include "host/program/json_values.h"
#include "host/program/named_files.h"
#include "host/program/output_file.h"
#include "host/program/refinement_file.h"
#include "host/program/scene_geometry_road.h"
#include "host/program/shown_names.h"
#include "host/program/tile_layout.h"
#include "host/program/user_file.h"
#include "host/rpc/model_rpc.h"
#include "host/rpc/rpc_formats.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kUsageError = 2;
// The heights an RPC covers by default: the scene's located heights, this far below and above.
constexpr double kHeightMargin = 1000.0;

// What the command reads of the scene's document, in one reading and one parse.
struct SceneFacts {
  std::string profile;
  NamedFiles named;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Throws UnreadableFile when the document cannot be read.
SceneFacts ReadSceneFacts(const DeliveryFile& document) {
  std::string bytes = ReadUserFile(document.Readable());
  pugi::xml_document xml;
  const bool parsed =
      static_cast<bool>(xml.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_pi));
  const pugi::xml_node root = xml.document_element();
  SceneFacts facts;
  facts.profile = Trimmed(root.child("Metadata_Identification").child_value("METADATA_PROFILE"));
  facts.named = NamedFilesOf(xml, parsed, document);
  return facts;
}

// The heights the RPC covers, and how they were chosen.
struct HeightRange {
  double low = 0.0, high = 0.0;
  std::string from;  // "given", "vertices", "fittedVertices", "vertices and fitted vertices", "none"
  std::string words;
};

HeightRange ChooseHeights(const SceneGeometry& scene, const RpcOptions& options) {
  HeightRange range;
  if (options.heights) {
    range.low = (*options.heights)[0];
    range.high = (*options.heights)[1];
    range.from = "given";
    range.words = "as given";
    return range;
  }
  double low = INFINITY, high = -INFINITY;
  int given = 0, fitted = 0;
  try {
    for (const DocumentVertex& v : scene.vertices) {
      double height = 0.0;
      if (v.height) {
        height = *v.height;
        ++given;
      } else {
        height = geometry::FitLocatedPoint(scene.model, v.row - scene.pixelOrigin, v.col - scene.pixelOrigin, v.lon,
                                           v.lat, std::nullopt)
                     .height;
        ++fitted;
      }
      low = std::min(low, height);
      high = std::max(high, height);
    }
  } catch (const geometry::GeometryError&) {
    given = fitted = 0;  // a vertex the model cannot re-locate: nothing is known of the heights
  }
  if (given + fitted == 0) {
    range.low = -kHeightMargin;
    range.high = kHeightMargin;
    range.from = "none";
    range.words = "no frame vertex to take them from: 0 m, 1000 m either side";
    return range;
  }
  // Whole metres: a fitted height's millimetres say nothing.
  range.low = std::floor(low) - kHeightMargin;
  range.high = std::ceil(high) + kHeightMargin;
  range.from = fitted == 0 ? "vertices" : given == 0 ? "fittedVertices" : "vertices and fitted vertices";
  range.words = fitted == 0  ? "the frame vertices' heights H, 1000 m either side"
                : given == 0 ? "the heights that fit the frame vertices best, 1000 m either side"
                             : "the frame vertices' heights (H, else fitted), 1000 m either side";
  return range;
}

// value with digits significant digits, whatever the locale.
std::string Significant(double value, int digits) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

std::string FitLines(const fs::path& document, const HeightRange& heights, const rpc::ModelRpc& fit) {
  const rpc::GridResiduals& c = fit.check;
  std::string text = "rpc        " + TerminalText(document.string()) + ": heights " +
                     rpc::ShortestNumberText(heights.low) + " to " + rpc::ShortestNumberText(heights.high) + " m (" +
                     heights.words + ")\n";
  text += "  check grid of " + std::to_string(c.points) + " points: worst " + Significant(c.worstPixels, 2) +
          " pixel (line " + Significant(c.worstLine, 2) + ", sample " + Significant(c.worstSample, 2) + "), rms " +
          Significant(c.rmsPixels, 2) + " pixel (line " + Significant(c.rmsLine, 2) + ", sample " +
          Significant(c.rmsSample, 2) + "); image to ground worst " + Significant(c.worstMetres, 2) +
          " m; on the fit grid (edges and corners too) worst " + Significant(fit.fit.worstPixels, 2) + " pixel\n";
  return text;
}

Json Coefficients(const rpc::RpcTerms& terms) { return Json(std::vector<double>(terms.begin(), terms.end())); }

Json ResidualsJson(const rpc::GridResiduals& r) {
  return Json{{"points", r.points},           {"worstPixels", r.worstPixels}, {"worstLine", r.worstLine},
              {"worstSample", r.worstSample}, {"rmsPixels", r.rmsPixels},     {"rmsLine", r.rmsLine},
              {"rmsSample", r.rmsSample},     {"meanLine", r.meanLine},       {"meanSample", r.meanSample},
              {"worstMetres", r.worstMetres}, {"rmsMetres", r.rmsMetres}};
}

Json FunctionFitJson(const rpc::RationalFit& f) {
  return Json{{"condition", NumberJson(f.condition)}, {"damping", f.damping}};
}

Json RpcJson(const SceneGeometry& scene, const SceneFacts& facts, const HeightRange& heights,
             const rpc::ModelRpc& fit) {
  const fs::path& document = scene.document.Shown();
  const int pixelOrigin = scene.pixelOrigin;
  const std::optional<std::string>& productId = scene.fields.productId;
  const rpc::Rpc00b& r = fit.rpc;
  const rpc::FitErrors errors = rpc::ErrorsOf(fit);
  Json tiles = Json::array();
  for (const TilePlacement& tile : scene.tiles.tiles) {
    tiles.push_back(Json{{"href", tile.href},
                         {"tileRow", tile.tileRow ? Json(*tile.tileRow) : Json(nullptr)},
                         {"tileCol", tile.tileColumn ? Json(*tile.tileColumn) : Json(nullptr)},
                         {"firstRow", tile.firstRow},
                         {"firstCol", tile.firstCol}});
  }
  Json json;
  json["productId"] = productId ? Json(*productId) : Json(nullptr);
  json["document"] = document.string();
  json["profile"] = facts.profile;
  json["rows"] = fit.rows;
  json["columns"] = fit.columns;
  json["heights"] = Json{{"min", heights.low}, {"max", heights.high}, {"from", heights.from}};
  json["numbering"] = Json{{"firstPixelCentre", rpc::kGdalRpcMinusRecord},
                           {"documentMinusRpc", static_cast<double>(pixelOrigin) - rpc::kGdalRpcMinusRecord},
                           {"gdalPixelMinusRpc", rpc::kTransformerMinusRpc}};
  json["rpc"] = Json{{"lineOff", r.lineOff},
                     {"sampOff", r.sampOff},
                     {"latOff", r.latOff},
                     {"lonOff", r.lonOff},
                     {"heightOff", r.heightOff},
                     {"lineScale", r.lineScale},
                     {"sampScale", r.sampScale},
                     {"latScale", r.latScale},
                     {"lonScale", r.lonScale},
                     {"heightScale", r.heightScale},
                     {"lineNumCoeff", Coefficients(r.line.num)},
                     {"lineDenCoeff", Coefficients(r.line.den)},
                     {"sampNumCoeff", Coefficients(r.sample.num)},
                     {"sampDenCoeff", Coefficients(r.sample.den)},
                     {"lonNumCoeff", Coefficients(r.lon.num)},
                     {"lonDenCoeff", Coefficients(r.lon.den)},
                     {"latNumCoeff", Coefficients(r.lat.num)},
                     {"latDenCoeff", Coefficients(r.lat.den)}};
  json["validity"] =
      Json{{"minLon", fit.minLon}, {"maxLon", fit.maxLon},    {"minLat", fit.minLat}, {"maxLat", fit.maxLat},
           {"firstRow", 0},        {"lastRow", fit.rows - 1}, {"firstCol", 0},        {"lastCol", fit.columns - 1}};
  json["errors"] = Json{{"bias", errors.bias}, {"random", errors.random}};
  json["metresPerRow"] = fit.metresPerRow;
  json["metresPerCol"] = fit.metresPerCol;
  json["fit"] = Json{{"fitGrid", ResidualsJson(fit.fit)},
                     {"checkGrid", ResidualsJson(fit.check)},
                     {"functions", Json{{"line", FunctionFitJson(fit.fits.line)},
                                        {"sample", FunctionFitJson(fit.fits.sample)},
                                        {"lon", FunctionFitJson(fit.fits.lon)},
                                        {"lat", FunctionFitJson(fit.fits.lat)}}}};
  json["tiles"] = std::move(tiles);
  return json;
}

// Why a file of the scene's own may not be replaced; "" for another.
std::string RefusedTarget(const fs::path& target, const SceneFacts& facts, const fs::path& document) {
  std::error_code error;
  const auto same = [&](const fs::path& file) {
    return file == target || (fs::exists(file, error) && fs::equivalent(file, target, error));
  };
  if (same(document)) return "it is the scene's document";
  for (const NamedFile& file : facts.named.files) {
    if (same(file.path)) {
      return std::string("the document names it (its ") + NamedFileRoleWords(file.role) + ")";
    }
  }
  return "";
}

// Writes one output; false (having said why) when it cannot.
bool Write(const fs::path& target, const std::string& bytes, const SceneFacts& facts, const fs::path& document,
           const std::string& what) {
  const std::string refused = RefusedTarget(target, facts, document);
  if (!refused.empty()) {
    std::fprintf(stderr, "pleiades-host: not writing %s: %s\n", TerminalText(target.string()).c_str(), refused.c_str());
    return false;
  }
  try {
    ReplaceFile(target, bytes);
  } catch (const UnwritableFile& error) {
    std::fprintf(stderr, "pleiades-host: cannot write %s: %s\n", TerminalText(target.string()).c_str(),
                 TerminalText(error.what()).c_str());
    return false;
  }
  std::fprintf(stderr, "  wrote %s%s\n", TerminalText(target.string()).c_str(), what.c_str());
  return true;
}

// The scene's document with DIM_ turned into RPC_ (the ground segment's name of its RPC model),
// else RPC_ before its name; extension the given one.
std::string DefaultName(const fs::path& document, const char* extension) {
  std::string stem = document.stem().string();
  const size_t word = stem.find("DIM_");
  if (word != std::string::npos) {
    stem.replace(word, 4, "RPC_");
  } else {
    stem = "RPC_" + stem;
  }
  return stem + extension;
}

int WriteGdalFiles(const CommandInput& input, const RpcOptions& options, const SceneGeometry& scene,
                   const SceneFacts& facts, const rpc::ModelRpc& fit) {
  const fs::path& document = scene.document.Shown();
  std::vector<std::pair<fs::path, bool>> images;  // each image file and whether it is there
  bool allWritten = true;
  for (const NamedFile& file : facts.named.files) {
    if (file.role != NamedFileRole::kTile) continue;
    // A name that is absolute or leads out of the document's folder is never looked at (named_files.h).
    if (!file.present && file.reason.find("not looked at") != std::string::npos) {
      std::fprintf(stderr, "pleiades-host: no RPC file for the tile %s: %s\n", TerminalText(file.path.string()).c_str(),
                   TerminalText(file.reason).c_str());
      allWritten = false;
      continue;
    }
    images.emplace_back(file.path, file.present);
  }
  // A document that names no image file: the image named, when it is one.
  const fs::path& named = input.paths.front();
  if (images.empty() && named != document && IsImageName(named)) images.emplace_back(named, true);
  if (images.empty()) {
    std::fprintf(stderr,
                 "pleiades-host: %s names no image file to put a GDAL RPC file beside; give --format dimap or json\n",
                 TerminalText(document.string()).c_str());
    return 1;
  }
  if (!scene.tiles.unshifted.empty()) {
    std::fprintf(stderr,
                 "pleiades-host: %s: every file is numbered from the scene's first pixel, as GDAL numbers it: %s\n",
                 TerminalText(document.string()).c_str(), TerminalText(scene.tiles.unshifted).c_str());
  }
  std::set<fs::path> targets;
  for (const auto& [image, present] : images) {
    const TilePlacement* tile = scene.tiles.Find(image);
    const rpc::FileOrigin origin{tile != nullptr ? static_cast<double>(tile->firstRow) : 0.0,
                                 tile != nullptr ? static_cast<double>(tile->firstCol) : 0.0};
    const fs::path besideImage = rpc::GdalRpcFileOf(image);
    const fs::path target = options.output.empty() ? besideImage : options.output / besideImage.filename();
    if (!targets.insert(target).second) {
      // Two tiles of one name in other folders, gathered into one --output folder.
      std::fprintf(stderr, "pleiades-host: not writing %s again for %s\n", TerminalText(target.string()).c_str(),
                   TerminalText(image.string()).c_str());
      allWritten = false;
      continue;
    }
    std::string what = ": ";
    if (tile != nullptr && tile->tileRow && tile->tileColumn) {
      what += "tile R" + std::to_string(*tile->tileRow) + "C" + std::to_string(*tile->tileColumn) + ", ";
    }
    what += "its first pixel at ROW " + Fixed(origin.firstRow + scene.pixelOrigin, 0) + ", COL " +
            Fixed(origin.firstCol + scene.pixelOrigin, 0) + " of the scene" +
            (present ? "" : " (the image is missing)");
    allWritten = Write(target, rpc::GdalRpcText(fit, origin), facts, document, what) && allWritten;
  }
  return allWritten ? 0 : 1;
}

std::string DimapComment(const SceneGeometry& scene, const rpc::ModelRpc& fit) {
  std::string comment =
      "RPC fitted by pleiades-host to the sensor model of " + scene.document.Shown().filename().string();
  if (scene.fields.productId) comment += " (" + *scene.fields.productId + ")";
  comment += "; worst residual " + Significant(fit.check.worstPixels, 2) + " pixel ground to image, " +
             Significant(fit.check.worstMetres, 2) + " m image to ground on its check grid";
  // An XML comment holds no "--", and XML no control character (a file's name may).
  for (char& c : comment) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  for (size_t at = comment.find("--"); at != std::string::npos; at = comment.find("--", at))
    comment.replace(at, 2, "-");
  return comment;
}

int Run(const CommandInput& input, const RpcOptions& options, const SceneGeometry& scene) {
  if (scene.document.Empty()) {
    std::fprintf(stderr, "pleiades-host: %s: no DIMAP document is known of the scene\n",
                 TerminalText(input.paths.front().string()).c_str());
    return 1;
  }
  const fs::path& document = scene.document.Shown();
  const bool archived = scene.document.Member().has_value();
  if (archived && options.format == RpcFormat::kGdal && options.output.empty()) {
    std::fprintf(stderr,
                 "pleiades-host: %s lies in an archive, and nothing is written inside one: name a folder with "
                 "--output\n",
                 TerminalText(document.string()).c_str());
    return kUsageError;
  }
  std::error_code error;
  const bool outputFolder = !options.output.empty() && fs::is_directory(options.output, error);
  if (options.format == RpcFormat::kGdal && !options.output.empty() && !outputFolder) {
    std::fprintf(stderr, "pleiades-host: --output %s: with --format gdal it names a folder, and there is none\n",
                 TerminalText(options.output.string()).c_str());
    return kUsageError;
  }
  SceneFacts facts;
  try {
    facts = ReadSceneFacts(scene.document);
  } catch (const UnreadableFile& unreadable) {
    std::fprintf(stderr, "pleiades-host: cannot read %s: %s\n", TerminalText(document.string()).c_str(),
                 TerminalText(unreadable.what()).c_str());
    return 1;
  }
  // A refinement made for another scene is refused before anything is fitted.
  geometry::ImageCorrection correction;
  if (options.refinement) {
    try {
      CheckRefinementScene(*options.refinement, scene);
    } catch (const RefinementError& refused) {
      std::fprintf(stderr, "pleiades-host: %s\n", TerminalText(refused.what()).c_str());
      return 1;
    }
    correction = options.refinement->correction;
  }
  const HeightRange heights = ChooseHeights(scene, options);
  std::optional<rpc::ModelRpc> fit;
  try {
    fit.emplace(rpc::FitModelRpc(scene.model, {heights.low, heights.high, correction}));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "pleiades-host: %s: no RPC can be fitted: %s\n", TerminalText(document.string()).c_str(),
                 TerminalText(failure.what()).c_str());
    return 1;
  }
  std::fputs(FitLines(document, heights, *fit).c_str(), stderr);
  if (options.refinement) {
    std::fprintf(stderr, "  of the model refined by %s\n", TerminalText(options.refinement->file.string()).c_str());
  }

  if (options.format == RpcFormat::kGdal) return WriteGdalFiles(input, options, scene, facts, *fit);

  std::string bytes;
  const char* extension = ".XML";
  if (options.format == RpcFormat::kDimap) {
    const rpc::ProfileNumbering* numbering = nullptr;
    try {
      numbering = &rpc::NumberingOf(facts.profile);
    } catch (const std::runtime_error& unknown) {
      std::fprintf(stderr, "pleiades-host: %s: %s\n", TerminalText(document.string()).c_str(), unknown.what());
      return 1;
    }
    bytes = rpc::DimapRpcDocument(*fit, *numbering, DimapComment(scene, *fit));
  } else {
    bytes = RpcJson(scene, facts, heights, *fit).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    extension = ".json";
  }
  if (options.output.empty()) {
    if (!WriteLines(bytes)) return Interrupted() ? InterruptedExitStatus() : 1;
    return 0;
  }
  const fs::path target = outputFolder ? options.output / DefaultName(document, extension) : options.output;
  return Write(target, bytes, facts, document, "") ? 0 : 1;
}

}  // namespace

int RunRpc(const CommandInput& input, const RpcOptions& options) {
  return WithSceneGeometry(input, input.paths.front(),
                           [&](const SceneGeometry& scene) { return Run(input, options, scene); });
}
