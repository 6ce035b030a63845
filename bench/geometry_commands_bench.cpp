// The work of two geometry commands on one scene, one core, CPU time: the RPC that `rpc` fits to the
// scene's model (BM_RpcFit: FitModelRpc over the whole image and 2,000 m of heights, the width the
// command takes by default), and `refine` on 200 control points (BM_Refine200: the list read, then
// RefineScene, the command's whole work on a scene once its road is run: each point projected
// through the model and located at its height, the fits, the rounds of the outlier rule, the
// residuals after, the report). Beside each, the whole command as a user runs it, a process of its
// own timed by the wall clock from its start to its end (BM_RpcCommand, BM_RefineCommand). No other
// tool here fits an RPC to a sensor model or a bias correction to one: the user's alternative is
// the delivery's own RPC, uncorrected.
//
// The 200 points of a scene are the model's own ground points, as the samples' truth is made: a grid
// of 10 x 20 pixels inside the image (5 % to 95 % of its rows and columns) at 0, 200 and 400 m in
// turn; their measured pixels carry a bias of 3.2 rows and -4.1 columns, a scatter of up to 0.5 pixel
// and, on five of them, 6 pixels more, so that the outlier rule flags them and fits again without
// them, as on real scenes. So refine runs on the real documents as on the samples.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/registration.h"
#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/commands.h"
#include "host/program/ground_control.h"
#include "host/program/scene_geometry.h"
#include "host/rpc/model_rpc.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The heights the fit covers: the scene's, this far below and above (the command's default margin).
constexpr double kHeightMargin = 1000.0;
constexpr int kGridRows = 10, kGridCols = 20;
constexpr std::size_t kPoints = 200;
static_assert(kPoints == kGridRows * kGridCols);
constexpr double kBiasRows = 3.2, kBiasCols = -4.1, kScatter = 0.5, kOutlierPixels = 6.0;
constexpr int kOutliers = 5;

// A scene of one input, down the road once, as the geometry commands see it; a copy of its document
// in a folder of its own, as in a delivery (named in the bench's folder of inputs, a command would
// read the head of every other input there, the largest simulated scene's for some 140 ms); its list
// of 200 points.
struct PreparedScene {
  std::filesystem::path document;
  SceneGeometry geometry;
  rpc::ModelRpcRequest fit;
  std::filesystem::path gcps;
};

std::string Number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// The 200 points of the scene (above), `id row col lon lat height` a line, in the document's numbering
// and EPSG:4979, refine's defaults. Throws geometry::GeometryError when the model cannot locate one.
std::string ControlPoints(const SceneGeometry& scene) {
  const geometry::SensorModel& model = scene.model;
  std::mt19937_64 random(27);
  std::uniform_real_distribution<double> scatter(-kScatter, kScatter);
  std::string text;
  for (int i = 0; i < kGridRows; ++i) {
    for (int j = 0; j < kGridCols; ++j) {
      const int index = i * kGridCols + j;
      const double row = model.rows * (0.05 + 0.9 * i / (kGridRows - 1.0));
      const double col = model.columns * (0.05 + 0.9 * j / (kGridCols - 1.0));
      const double height = 200.0 * (index % 3);
      const geometry::GroundLocation ground = geometry::ImageToGround(model, row, col, height);
      // Spread over the scene: every 40th point.
      const double outlier = index % (kGridRows * kGridCols / kOutliers) == 7 ? kOutlierPixels : 0.0;
      const double measuredRow = row + kBiasRows + scatter(random) + outlier;
      const double measuredCol = col + kBiasCols + scatter(random) - outlier;
      text += std::to_string(index + 1) + " " + Number(measuredRow + scene.pixelOrigin) + " " +
              Number(measuredCol + scene.pixelOrigin) + " " + Number(ground.lon) + " " + Number(ground.lat) + " " +
              Number(height) + "\n";
    }
  }
  return text;
}

// The fit's heights: as the command takes them by default where the document gives them (the frame
// vertices' H, 1,000 m either side); 0 m, 1,000 m either side, where it gives none (the command then
// fits them to the vertices; where the heights lie does not change the fit's time).
rpc::ModelRpcRequest FitRequest(const SceneGeometry& scene) {
  double low = 0.0, high = 0.0;
  bool any = false;
  for (const DocumentVertex& v : scene.vertices) {
    if (!v.height) continue;
    low = any ? std::min(low, *v.height) : *v.height;
    high = any ? std::max(high, *v.height) : *v.height;
    any = true;
  }
  rpc::ModelRpcRequest request;
  request.lowHeight = low - kHeightMargin;
  request.highHeight = high + kHeightMargin;
  return request;
}

void RpcFit(benchmark::State& state, const PreparedScene* scene) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(rpc::FitModelRpc(scene->geometry.model, scene->fit).check.worstPixels);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
}

// What RunRefine does once the scene's road is run: its ground system, the list read, RefineScene;
// the report made and kept nowhere.
void Refine200(benchmark::State& state, const PreparedScene* scene) {
  const ReportWriter discard = [](std::string_view text) {
    benchmark::DoNotOptimize(text.data());
    return true;
  };
  RefineOptions options;
  options.gcps = scene->gcps.string();
  std::string error;
  for (auto _ : state) {
    const GroundSystem system(options.groundSystem);
    const GroundControlList gcps = ReadGroundControl(options.gcps, system);
    if (gcps.points.size() != kPoints) {
      error = "the list gives " + std::to_string(gcps.points.size()) + " points";
      break;
    }
    if (RefineScene(scene->geometry, scene->document, options, gcps, nullptr, discard) != 0) {
      error = "refine failed";
      break;
    }
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
}

// The program run to its end, output and errors to /dev/null, by the wall clock.
void Command(benchmark::State& state, const std::vector<std::string>& argv) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  int status = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    try {
      ChildProcess child(argv, {}, null, null);
      status = child.Wait();
    } catch (const std::runtime_error&) {
      status = -1;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) break;
  }
  close(null);
  if (status != 0) state.SkipWithError(("exit status " + std::to_string(status)).c_str());
}

}  // namespace

void RegisterGeometryCommandBenchmarks(const std::vector<BenchInput>& loadable, const PluginExports& plugin,
                                       const std::string& hostProgram, std::vector<std::string>& notes) {
  // The scenes and their lists live as long as the program, as the registered benchmarks do.
  static TempFolder folder;
  static std::vector<std::unique_ptr<PreparedScene>> scenes;
  for (const BenchInput& input : loadable) {
    if (input.name.rfind("phr_", 0) != 0 && input.name.rfind("sample_", 0) != 0) continue;
    auto scene = std::make_unique<PreparedScene>();
    try {
      scene->document = folder.Copy(input.document, input.name + "/" + input.name + ".xml");
      const SceneRoad road = RunSceneRoad(plugin, SceneNames(input.image), RoadEnd::kGenericParameters);
      if (road.Parameters() == nullptr) throw std::runtime_error("the plug-in made no record");
      scene->geometry = MakeSceneGeometry(road, DeliveryFile::OnDisk(scene->document));
      scene->fit = FitRequest(scene->geometry);
      scene->gcps = folder.Write(input.name + "_GCP.txt", ControlPoints(scene->geometry));
    } catch (const std::exception& error) {
      notes.push_back(input.name + ": no RPC fit nor refine measured: " + error.what());
      continue;
    }
    const PreparedScene* prepared = scene.get();
    scenes.push_back(std::move(scene));
    benchmark::RegisterBenchmark(("BM_RpcFit/" + input.name).c_str(), RpcFit, prepared);
    benchmark::RegisterBenchmark(
        ("BM_RpcCommand/" + input.name).c_str(), Command,
        std::vector<std::string>{hostProgram, "rpc", prepared->document.string(), "--format", "json"})
        ->UseManualTime();
    benchmark::RegisterBenchmark(("BM_Refine200/" + input.name).c_str(), Refine200, prepared);
    benchmark::RegisterBenchmark(
        ("BM_RefineCommand/" + input.name).c_str(), Command,
        std::vector<std::string>{hostProgram, "refine", prepared->document.string(), "--gcps", prepared->gcps.string()})
        ->UseManualTime();
  }
}
