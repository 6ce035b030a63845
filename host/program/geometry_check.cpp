/*
 * Tests a scene's sensor model in two ways and reports how far it misses. CheckSceneGeometry
 * builds the geometry from the road, holds a given refinement against it, then fits the frame
 * vertices and, when there is an RPC model, compares the two models on a grid. The grid's middle
 * height is the mean of the fitted vertex heights, so the vertices must come first. Errors caught
 * on the way become texts in the report, which Failures judges against the limits and GeometryText
 * and GeometryJson render. RunGeometryCheck runs the plug-in's road ahead of all this.
 */
#include "host/program/geometry_check.h"

#include <algorithm>
#include <cmath>

#include "host/program/json_values.h"
#include "host/program/number_text.h"
#include "host/program/scene_run.h"
#include "host/program/shown_names.h"
#include "host/program/user_file.h"
#include "host/rpc/rpc_model.h"

using Json = nlohmann::ordered_json;

namespace {

// Image points along each side of the comparison grid, corners included.
constexpr int kGridSide = 11;
// The grid's heights: the vertices' mean height and this far below and above it.
constexpr double kHeightStep = 1000.0;

// Fits one vertex after another and keeps the largest miss in metres and in pixels, each on its
// own, so the two may come from different vertices. A GeometryError ends the loop but not the
// check: if the third vertex throws, the first two stay in the report and still set the height of
// the RPC grid.
void CheckVertices(const SceneGeometry& scene, GeometryReport& report) {
  try {
    for (const DocumentVertex& v : scene.vertices) {
      // The model counts rows and columns from zero, the document from pixelOrigin: with an origin
      // of 1, document row 1 is model row 0.
      const double origin = scene.pixelOrigin;
      const geometry::LocatedPointFit fit =
          geometry::FitLocatedPoint(scene.model, v.row - origin, v.col - origin, v.lon, v.lat, v.height);
      report.vertices.push_back({v, fit});
      report.worstMetres = std::max(report.worstMetres, fit.metres);
      report.worstPixels = std::max(report.worstPixels, fit.pixels);
    }
    if (scene.vertices.empty()) report.verticesError = "the document gives no frame vertices";
  } catch (const geometry::GeometryError& error) {
    report.verticesError = std::string("a frame vertex cannot be re-located: ") + error.what();
  }
}

// Sends each grid pixel to the ground with the record's model and back to the image with the RPC
// model, and gathers how far it lands from where it started. The result is built in a local and
// stored only at the end, so a report holds either rpc or rpcError, never a half-filled
// comparison.
void CompareRpc(const SceneGeometry& scene, const DeliveryFile& file, double centreHeight, const Refinement* refinement,
                GeometryReport& report) {
  RpcComparison comparison;
  const std::filesystem::path& path = file.Shown();
  comparison.path = path;
  std::string bytes;
  try {
    // Through the one safe open: a FIFO or a device there is refused without waiting on it, and no
    // more than a document may hold is read. A model of an archive is read from its extracted copy,
    // and named by its member.
    bytes = ReadUserFile(file.Readable());
  } catch (const UnreadableFile& error) {
    report.rpcError = path.filename().string() + ": cannot read it: " + error.what();
    return;
  }
  try {
    const rpc::RpcModel model = rpc::RpcModel::Read(bytes, path);
    const double origin = scene.pixelOrigin;
    std::vector<std::pair<double, double>> differences;
    for (int h = 0; h < 3; ++h) {
      // h runs over 0, 1, 2, so a centre of 200 m gives -800, 200 and 1200 m.
      const double height = centreHeight + (h - 1) * kHeightStep;
      comparison.heights[h] = height;
      for (int i = 0; i < kGridSide; ++i) {
        for (int j = 0; j < kGridSide; ++j) {
          // Dividing by kGridSide - 1 puts the last step exactly on the last row: with 101 rows, i
          // = 3 gives row 30 and i = 10 gives row 100. The result may fall between pixels.
          const double row = (scene.model.rows - 1) * i / (kGridSide - 1.0);
          const double col = (scene.model.columns - 1) * j / (kGridSide - 1.0);
          const geometry::GroundLocation ground = geometry::ImageToGround(scene.model, row, col, height);
          const rpc::RpcImagePoint image = model.GroundToImage(ground.lon, ground.lat, height);
          // The refined model sees that ground point at the corrected pixel.
          const geometry::ImagePoint seen =
              refinement != nullptr ? refinement->correction.Apply({row, col}) : geometry::ImagePoint{row, col};
          // RPC minus record. The origin comes off the RPC side because the grid's pixels are
          // counted from zero; leaving it in would show up as a constant offset.
          differences.emplace_back(image.row - origin - seen.row, image.col - origin - seen.col);
        }
      }
    }
    // The loops have fixed bounds, so n is 3 * 11 * 11 = 363 and cannot be zero.
    const double n = static_cast<double>(differences.size());
    for (const auto& [line, sample] : differences) {
      comparison.meanLine += line / n;
      comparison.meanSample += sample / n;
    }
    // A second pass, since the spread needs the finished mean. The worst value is taken from the
    // raw differences, not from the mean: if every line is off by 0.5 and every sample by 0, the
    // spread is 0 but the worst is 0.5, so a constant shift still fails the limit.
    double squares = 0.0;
    for (const auto& [line, sample] : differences) {
      squares += std::pow(line - comparison.meanLine, 2) + std::pow(sample - comparison.meanSample, 2);
      comparison.worstPixels = std::max(comparison.worstPixels, std::hypot(line, sample));
    }
    comparison.spreadPixels = std::sqrt(squares / n);
    comparison.points = static_cast<int>(differences.size());
    report.rpc = comparison;
  } catch (const std::exception& error) {
    report.rpcError = path.filename().string() + ": " + error.what();
  }
}

// Fixed-point text, a value that rounds to zero written without its sign.
std::string Fixed(double value, int decimals) {
  const std::string text = FixedText(value, decimals);
  // With three decimals -0.0001 becomes "-0.000", which holds nothing but signs, zeros and points,
  // and loses its minus; "-0.001" keeps it.
  return text.find_first_not_of("-0.") == std::string::npos && text.front() == '-' ? text.substr(1) : text;
}

}  // namespace

// Works the verdict out afresh from the report's fields at each call. Both limits are exclusive: a
// worst miss of exactly 2 pixels passes.
std::vector<std::string> GeometryReport::Failures() const {
  std::vector<std::string> failures;
  if (!error.empty()) failures.push_back(error);
  if (!verticesError.empty()) failures.push_back(verticesError);
  // With a vertices error the worst values cover only the vertices fitted before it, so they are
  // not judged.
  if (error.empty() && verticesError.empty() && worstPixels > kVertexLimitPixels) {
    failures.push_back("frame vertices missed by up to " + Fixed(worstPixels, 3) + " pixel (" + Fixed(worstMetres, 3) +
                       " m), more than " + Fixed(kVertexLimitPixels, 0) + " pixels");
  }
  if (!rpcError.empty()) failures.push_back("RPC model " + rpcError);
  if (rpc && rpc->worstPixels > kRpcLimitPixels) {
    failures.push_back("record and RPC model " + rpc->path.filename().string() + " differ by up to " +
                       Fixed(rpc->worstPixels, 4) + " pixel (mean line " + Fixed(rpc->meanLine, 4) + ", sample " +
                       Fixed(rpc->meanSample, 4) + "), more than " + Fixed(kRpcLimitPixels, 2));
  }
  return failures;
}

GeometryReport CheckSceneGeometry(const SceneRoad& road, const DeliveryFile& document, RefractionChoice refraction,
                                  const Refinement* refinement) {
  GeometryReport report;
  // Optional so that the geometry can be built inside the try and still be used after it.
  std::optional<SceneGeometry> scene;
  try {
    scene.emplace(MakeSceneGeometry(road, document, refraction));
  } catch (const geometry::GeometryError& error) {
    report.error = std::string("its record makes no sensor model: ") + error.what();
    return report;
  }
  if (refinement != nullptr) {
    try {
      // Throws when the refinement does not belong to this scene. Returning then, before any
      // comparison, keeps numbers of a wrongly corrected model out of the report.
      CheckRefinementScene(*refinement, *scene);
    } catch (const RefinementError& error) {
      report.error = error.what();
      return report;
    }
    report.refinement = refinement->file;
  }
  CheckVertices(*scene, report);
  // Stays 0 when no vertex was fitted, as the loop with its division does not run; the grid then
  // lies at -1000, 0 and 1000 m.
  double centreHeight = 0.0;
  for (const VertexResidual& v : report.vertices)
    centreHeight += v.fit.height / static_cast<double>(report.vertices.size());
  if (scene->rpcModel) CompareRpc(*scene, *scene->rpcModel, centreHeight, refinement, report);
  return report;
}

std::string GeometryText(const GeometryReport& report) {
  if (!report.error.empty()) return "  " + TerminalText(report.error);
  std::vector<std::string> lines;
  if (!report.verticesError.empty()) {
    lines.push_back("vertices: " + report.verticesError);
  } else {
    // Infinite starts let the first vertex set both ends. CheckVertices leaves an error when there
    // are no vertices, so a report it filled has at least one here.
    double low = INFINITY, high = -INFINITY;
    bool fitted = false;
    for (const VertexResidual& v : report.vertices) {
      low = std::min(low, v.fit.height);
      high = std::max(high, v.fit.height);
      // One fitted height is enough for the line to say "fitted"; "given" means that no vertex had
      // its height fitted.
      fitted = fitted || v.fit.heightFitted;
    }
    lines.push_back("vertices: " + std::to_string(report.vertices.size()) + " re-located, worst " +
                    Fixed(report.worstMetres, 3) + " m, " + Fixed(report.worstPixels, 3) + " pixel, at " +
                    (fitted ? "fitted" : "given") + " heights " + Fixed(low, 1) + " to " + Fixed(high, 1) + " m");
  }
  if (report.rpc) {
    const RpcComparison& r = *report.rpc;
    lines.push_back("RPC model " + r.path.filename().string() +
                    (report.refinement ? " against the model refined by " + report.refinement->string() : "") + ": " +
                    std::to_string(r.points) + " points at heights " + Fixed(r.heights[0], 0) + ", " +
                    Fixed(r.heights[1], 0) + ", " + Fixed(r.heights[2], 0) + " m: mean line " + Fixed(r.meanLine, 5) +
                    ", sample " + Fixed(r.meanSample, 5) + ", spread " + Fixed(r.spreadPixels, 5) + ", worst " +
                    Fixed(r.worstPixels, 5) + " pixel");
  } else if (!report.rpcError.empty()) {
    lines.push_back("RPC model " + report.rpcError);
  }
  // Each line as a terminal shows it: the RPC model's name, and the messages that hold names.
  std::string text;
  // Each line goes through TerminalText before the line breaks are added, so the breaks themselves
  // are not subject to it.
  for (const std::string& line : lines) text.append(text.empty() ? "  " : "\n  ").append(TerminalText(line));
  return text;
}

// The members vertices, rpc and failures are present in every form, so a reader can rely on the
// keys: the first two are null or an object, and an object with the member error says why there
// are no numbers. The members error and refinement appear only when they apply.
Json GeometryJson(const GeometryReport& report) {
  Json json;
  if (!report.error.empty()) {
    json["error"] = report.error;
    json["vertices"] = nullptr;
    json["rpc"] = nullptr;
    json["failures"] = report.Failures();
    return json;
  }
  if (!report.verticesError.empty()) {
    json["vertices"] = Json{{"error", report.verticesError}};
  } else {
    Json points = Json::array();
    for (const VertexResidual& v : report.vertices) {
      points.push_back(Json{{"row", v.vertex.row},
                            {"col", v.vertex.col},
                            {"lon", v.vertex.lon},
                            {"lat", v.vertex.lat},
                            {"height", NumberJson(v.fit.height)},
                            {"heightFitted", v.fit.heightFitted},
                            {"metres", NumberJson(v.fit.metres)},
                            {"pixels", NumberJson(v.fit.pixels)}});
    }
    json["vertices"] = Json{{"worstMetres", NumberJson(report.worstMetres)},
                            {"worstPixels", NumberJson(report.worstPixels)},
                            {"points", points}};
  }
  if (report.rpc) {
    const RpcComparison& r = *report.rpc;
    json["rpc"] = Json{{"path", r.path.string()},
                       {"heights", {r.heights[0], r.heights[1], r.heights[2]}},
                       {"points", r.points},
                       {"meanLine", NumberJson(r.meanLine)},
                       {"meanSample", NumberJson(r.meanSample)},
                       {"spreadPixels", NumberJson(r.spreadPixels)},
                       {"worstPixels", NumberJson(r.worstPixels)}};
  } else if (!report.rpcError.empty()) {
    json["rpc"] = Json{{"error", report.rpcError}};
  } else {
    // Neither a comparison nor an error: no RPC model was compared.
    json["rpc"] = nullptr;
  }
  if (report.refinement) json["refinement"] = report.refinement->string();
  json["failures"] = report.Failures();
  return json;
}

SceneGeometryCheck RunGeometryCheck(const PluginExports& plugin, const SceneTarget& target,
                                    const DeliveryFile& document, bool documentByImage, RefractionChoice refraction,
                                    const Refinement* refinement) {
  SceneGeometryCheck check;
  // Set up before the first call into the plug-in and read after the last, so it spans the name
  // query, the road and the check.
  const PrintedLines printed(&target);
  // The host application asks the instance's name before each scene.
  const HostText instanceName = CallQueryDLLInstance(plugin);
  const SceneRoad road = RunSceneRoad(plugin, SceneNames(target.Image()), RoadEnd::kGenericParameters);
  if (road.failed != RoadStep::kNone) {
    // The report stays empty here and lists no failures by itself, which is why Failed() looks at
    // roadFailure too.
    check.roadFailure = std::string(RoadFailureText(road.failed)) + "\n" + PrintedChain(road.FailureReport(), target);
  } else {
    DeliveryFile shown = document;
    // The support file the plug-in found beside an image handed as it is: on disk.
    if (documentByImage && road.supportFiles.SupportFile() != nullptr) {
      // The plug-in knows the file by the name presented to it; ShownPath turns that into the
      // user's.
      shown = DeliveryFile::OnDisk(target.ShownPath(PathOfHostText(road.supportFiles.SupportFile())));
    }
    check.report = CheckSceneGeometry(road, shown, refraction, refinement);
  }
  check.printed = printed.Lines();
  return check;
}
