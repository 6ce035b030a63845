// Image to ground and ground to image through the record's sensor model and through GDAL's RPC
// transformer (the scene's fitted RPC model), per point on the same points, on one core; the batch
// image to ground of a 1000 x 1000 grid at one height; and image to ground on a DEM, ours against
// GDAL's RPC transformer with RPC_DEM on the same DEM and points. Each figure is the best of a few
// runs of at least a quarter of a second.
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

#include "dimap/rpc_document.h"
#include "host/gdal_part/gdal_part.h"
#include "host/geometry/heights.h"
#include "host/geometry/sensor_model.h"
#include "host/plugin_loader/scene_road.h"
#include "host/program/scene_target.h"
#include "host/rpc/rpc_model.h"
#include "tests/support/dem_files.h"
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

// What the two answered on one DEM: ns a point each, how many points each answered, and how far
// apart their answers lie where both did.
struct DemFigures {
  double ours = 0.0, gdal = 0.0;
  std::size_t oursAnswered = 0, gdalAnswered = 0, both = 0;
  double worstApart = 0.0;  // metres, horizontally
};

// Image to ground on the DEM at file of the points (0-based rows and cols), by the record's model and
// by GDAL's RPC transformer of the scene's RPC with RPC_DEM (all points in one call, its best case).
DemFigures MeasureOnDem(const geometry::SensorModel& model, const zkdimap::RpcCoefficients& coefficients,
                        double transformerMinusModel, const std::filesystem::path& file,
                        const std::vector<std::array<double, 2>>& image) {
  DemFigures figures;
  const geometry::DemHeights dem(file);
  std::vector<std::array<double, 2>> ours(image.size(), {NAN, NAN});
  for (size_t i = 0; i < image.size(); ++i) {
    try {
      const geometry::GroundLocation g = geometry::ImageToGroundOn(model, image[i][0], image[i][1], dem);
      ours[i] = {g.lon, g.lat};
      ++figures.oursAnswered;
    } catch (const geometry::GeometryError&) {
    }
  }
  double sink = 0.0;
  figures.ours = NanosecondsPerPoint(image.size(), [&] {
    for (const auto& p : image) {
      try {
        sink += geometry::ImageToGroundOn(model, p[0], p[1], dem).lon;
      } catch (const geometry::GeometryError&) {
      }
    }
  });
  const std::unique_ptr<gdal_part::RpcTransformer> transformer =
      gdal_part::Get().rpcTransformer(coefficients, 1e-8, file);
  if (!transformer) throw std::runtime_error("GDAL refuses the RPC with RPC_DEM");
  const auto count = static_cast<int>(image.size());
  std::vector<double> x(image.size()), y(image.size()), z(image.size());
  std::vector<int> success(image.size());
  const auto gdalRun = [&] {
    for (size_t i = 0; i < image.size(); ++i) {
      x[i] = image[i][1] + transformerMinusModel;
      y[i] = image[i][0] + transformerMinusModel;
      z[i] = 0.0;
    }
    transformer->Transform(false, count, x.data(), y.data(), z.data(), success.data());
  };
  figures.gdal = NanosecondsPerPoint(image.size(), gdalRun);
  gdalRun();
  for (size_t i = 0; i < image.size(); ++i) {
    if (success[i] == 0) continue;
    ++figures.gdalAnswered;
    if (!std::isfinite(ours[i][0])) continue;
    ++figures.both;
    const double east = (x[i] - ours[i][0]) * 111320.0 * std::cos(y[i] * M_PI / 180.0);
    const double north = (y[i] - ours[i][1]) * 110574.0;
    figures.worstApart = std::max(figures.worstApart, std::hypot(east, north));
  }
  if (sink == 0.123456789) figures.ours += 0.0;
  return figures;
}

void DemRows(std::ostream& out, const char* what, const DemFigures& f, size_t points) {
  Row(out, what, f.ours, f.gdal, "ratio <= 1");
  char line[200];
  std::snprintf(line, sizeof line, "  %-34s answered: ours %zu, GDAL %zu of %zu; where both, %.4f m apart at worst\n",
                "", f.oursAnswered, f.gdalAnswered, points, f.worstApart);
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

    // On DEMs over the scene, written as GeoTIFFs of 0.0001 deg cells (8 x 11 m): rolling hills
    // (slopes up to about 30 deg, which GDAL's fixed point settles on), the same in UTM (10 m cells),
    // and a step from 100 m to 900 m (which it does not), at 1,000 of the points.
    const std::vector<std::array<double, 2>> some(image.begin(), image.begin() + 1000);
    const zkdimap::RpcCoefficients coefficients =
        zkdimap::ReadRpcDocument(ReadBytes(SampleRpc("phr")), SampleRpc("phr").string());
    const double transformerMinusModel = origin + rpc::NumberingOf(coefficients.profile).transformerMinusDocument;
    const TempFolder folder;
    const auto demOf = [&](const char* name, std::function<double(double, double)> value) {
      return WriteDem(folder.Path() / name,
                      {"EPSG:4326", {2.40, 1e-4, 0.0, 43.09, 0.0, -1e-4}, 1400, 900, std::move(value), {}});
    };
    const DemFigures hills = MeasureOnDem(model, coefficients, transformerMinusModel,
                                          demOf("hills.tif",
                                                [](double lon, double lat) {
                                                  return 600.0 + 150.0 * std::sin((lon - 2.4) * 2.0 * M_PI / 0.02) *
                                                                     std::cos((lat - 43.0) * 2.0 * M_PI / 0.015);
                                                }),
                                          some);
    const DemFigures utmHills = MeasureOnDem(
        model, coefficients, transformerMinusModel,
        WriteDem(folder.Path() / "hills-utm.tif", {"EPSG:32631",
                                                   {450000.0, 10.0, 0.0, 4770000.0, 0.0, -10.0},
                                                   1200,
                                                   1200,
                                                   [](double x, double y) {
                                                     return 600.0 + 150.0 * std::sin(x * 2.0 * M_PI / 1600.0) *
                                                                        std::cos(y * 2.0 * M_PI / 1600.0);
                                                   },
                                                   {}}),
        some);
    const DemFigures step =
        MeasureOnDem(model, coefficients, transformerMinusModel,
                     demOf("step.tif", [](double lon, double) { return lon < 2.468 ? 100.0 : 900.0; }), some);
    DemRows(out, "on a DEM of hills, a point", hills, some.size());
    DemRows(out, "on the same in UTM, a point", utmHills, some.size());
    DemRows(out, "on a DEM of a 800 m step, a point", step, some.size());
    if (sink == 0.123456789) out << "";  // keeps the loops' results alive
  } catch (const std::exception& error) {
    out << "  not measured: " << error.what() << "\n";
  }
}
