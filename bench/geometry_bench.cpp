// Image to ground and ground to image through the record's sensor model and through GDAL's RPC
// transformer (the scene's fitted RPC model), per point on the same points, on one core; and the
// batch image to ground of a 1000 x 1000 grid at one height. Each figure is the best of a few runs
// of at least a quarter of a second.
#include "bench/geometry_bench.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/scene_target.h"
#include "host/rpc/rpc_model.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// In: work over count points, run until at least minimum has passed, best of rounds. Out: ns a point.
double NanosecondsPerPoint(size_t count, const std::function<void()>& work, int rounds = 3) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    size_t done = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    do {
      work();
      done += count;
      spent = Clock::now() - start;
    } while (spent < std::chrono::milliseconds(250));
    best = std::min(best, std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(done));
  }
  return best;
}

void Row(std::ostream& out, const char* what, double ours, double gdal, const char* goal) {
  char line[200];
  std::snprintf(line, sizeof line, "  %-34s %10.0f ns %10.0f ns %8.2fx   %s\n", what, ours, gdal, ours / gdal, goal);
  out << line;
}

}  // namespace

void RunGeometryBench(std::ostream& out, const PluginExports& plugin) {
  out << "\nGeometry: the record's sensor model against GDAL's RPC transformer, per point, one core\n";
  try {
    const PresentedDocument presented(SampleDocument("phr"));
    const SceneRoad road = RunSceneRoad(plugin, SceneNames(presented.Image()), RoadEnd::kGenericParameters);
    if (road.Parameters() == nullptr) throw std::runtime_error("the plug-in made no record of the PHR sample");
    const geometry::SensorModel model = geometry::MakeSensorModel(*road.Parameters());
    const rpc::RpcModel rpcModel = rpc::RpcModel::Read(ReadBytes(SampleRpc("phr")), SampleRpc("phr"));
    const int origin = road.MetaData()->dimData->rasterCS->pixelOrigin;

    // The same 10,000 image points for both, and their ground points at 150 m.
    constexpr size_t kPoints = 10000;
    constexpr double kHeight = 150.0;
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> rowOf(0.0, model.rows - 1.0), colOf(0.0, model.columns - 1.0);
    std::vector<std::array<double, 2>> image(kPoints), ground(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      image[i] = {rowOf(random), colOf(random)};
      const geometry::GroundLocation g = geometry::ImageToGround(model, image[i][0], image[i][1], kHeight);
      ground[i] = {g.lon, g.lat};
    }
    double sink = 0.0;
    const double oursToGround = NanosecondsPerPoint(kPoints, [&] {
      for (const auto& p : image) sink += geometry::ImageToGround(model, p[0], p[1], kHeight).lon;
    });
    const double gdalToGround = NanosecondsPerPoint(kPoints, [&] {
      for (const auto& p : image) sink += rpcModel.ImageToGround(p[0] + origin, p[1] + origin, kHeight).first;
    });
    const double oursToImage = NanosecondsPerPoint(kPoints, [&] {
      for (const auto& g : ground) sink += geometry::GroundToImage(model, g[0], g[1], kHeight).row;
    });
    const double gdalToImage = NanosecondsPerPoint(kPoints, [&] {
      for (const auto& g : ground) sink += rpcModel.GroundToImage(g[0], g[1], kHeight).row;
    });
    // A grid of a million points at one height, in one call.
    std::vector<std::array<double, 2>> grid;
    grid.reserve(1000000);
    for (int r = 0; r < 1000; ++r) {
      for (int c = 0; c < 1000; ++c) grid.push_back({r * (model.rows - 1) / 999.0, c * (model.columns - 1) / 999.0});
    }
    double gridSeconds = 1e300;
    size_t answered = 0;
    for (int round = 0; round < 3; ++round) {
      const Clock::time_point start = Clock::now();
      const std::vector<geometry::BatchGround> located = geometry::ImageToGroundBatch(model, grid, kHeight);
      gridSeconds = std::min(gridSeconds, std::chrono::duration<double>(Clock::now() - start).count());
      answered = static_cast<size_t>(std::count_if(located.begin(), located.end(), [](const auto& g) { return g.ok; }));
    }

    out << "  " << std::string(34, ' ') << "        ours    GDAL RPC    ratio   goal\n";
    Row(out, "image to ground, a point", oursToGround, gdalToGround, "ratio <= 1");
    Row(out, "ground to image, a point", oursToImage, gdalToImage, "ratio <= 3");
    char line[200];
    std::snprintf(line, sizeof line, "  %-34s %10.3f s  (%zu of %zu points answered)   goal < 1 s\n",
                  "image to ground, 1000 x 1000 grid", gridSeconds, answered, grid.size());
    out << line;
    if (sink == 0.123456789) out << "";  // keeps the loops' results alive
  } catch (const std::exception& error) {
    out << "  not measured: " << error.what() << "\n";
  }
}
