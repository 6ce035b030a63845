// The real Pleiades Neo document beside the project lacks look angles; the rest of it is real
// (ephemeris, quaternions, line period, times) and so is its RPC model. With a Polynomial_Look_Angles
// block put where the DIMAP library reads it and its four coefficients fitted to that RPC model
// through the record's model, the record meets the RPC model to a hundredth of a pixel with
// atmospheric refraction, which the document says its RPC model was made with, and misses it by
// more than a tenth of a pixel without.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/geometry/sensor_model.h"
#include "host/program/scene_geometry.h"
#include "host/rpc/rpc_model.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/document_folders.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDocument[] = "DIM_PNEO3_202111071029126_PAN_trimmed.XML";
constexpr char kRpcDocument[] = "RPC_PNEO3_202111071029126_PAN_trimmed.XML";

// The real document with the look-angle block, written into folder under the document's name.
fs::path WriteFixture(const TempFolder& folder, const LookAngles& look) {
  return folder.Write(kDocument, WithPneoLookAngles(ReadBytes(RealDocument("pneo", kDocument)), look));
}

struct GridPoint {
  double row, col, height;  // the record's 0-based row and col
};

struct Residuals {
  std::vector<double> values;  // line then sample of each point, in pixels
  double rms = 0.0, worst = 0.0;
};

// Where the RPC model sees the model's ground point of each grid point, against the grid point.
Residuals Miss(const geometry::SensorModel& model, const rpc::RpcModel& rpc, int origin,
               const std::vector<GridPoint>& grid) {
  std::vector<rpc::RpcGroundPoint> ground;
  for (const GridPoint& p : grid) {
    const geometry::GroundLocation g = geometry::ImageToGround(model, p.row, p.col, p.height);
    ground.push_back({g.lon, g.lat, p.height});
  }
  const std::vector<rpc::RpcImagePoint> image = rpc.GroundToImage(ground);
  Residuals r;
  double squares = 0.0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const double line = image[i].row - origin - grid[i].row, sample = image[i].col - origin - grid[i].col;
    r.values.push_back(line);
    r.values.push_back(sample);
    squares += line * line + sample * sample;
    r.worst = std::max(r.worst, std::hypot(line, sample));
  }
  r.rms = std::sqrt(squares / static_cast<double>(grid.size()));
  return r;
}

void SetLookAngles(geometry::SensorModel& model, const LookAngles& look) {
  model.lookX0 = look[0];
  model.lookX1 = look[1];
  model.lookY0 = look[2];
  model.lookY1 = look[3];
}

// In: the normal equations of 4 unknowns, augmented. Out: their solution (partial pivoting).
std::array<double, 4> Solve(std::array<std::array<double, 5>, 4> a) {
  for (int k = 0; k < 4; ++k) {
    int pivot = k;
    for (int i = k + 1; i < 4; ++i) {
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    }
    std::swap(a[k], a[pivot]);
    for (int i = k + 1; i < 4; ++i) {
      const double factor = a[i][k] / a[k][k];
      for (int j = k; j < 5; ++j) a[i][j] -= factor * a[k][j];
    }
  }
  std::array<double, 4> x{};
  for (int k = 3; k >= 0; --k) {
    double sum = a[k][4];
    for (int j = k + 1; j < 4; ++j) sum -= a[k][j] * x[j];
    x[k] = sum / a[k][k];
  }
  return x;
}

// Gauss-Newton on the four coefficients, the Jacobian by differences: the look angles enter the
// model almost linearly, so a few rounds settle. Each unknown is counted in its own step (the
// column coefficients' over the width), so that the four are of one scale.
LookAngles Fit(geometry::SensorModel model, const rpc::RpcModel& rpc, int origin, const std::vector<GridPoint>& grid,
               LookAngles look) {
  const double width = model.columns;
  const std::array<double, 4> step = {1e-7, 1e-7 / width, 1e-7, 1e-7 / width};
  for (int round = 0; round < 6; ++round) {
    SetLookAngles(model, look);
    const Residuals here = Miss(model, rpc, origin, grid);
    std::array<std::vector<double>, 4> columns;
    for (int k = 0; k < 4; ++k) {
      LookAngles moved = look;
      moved[k] += step[k];
      SetLookAngles(model, moved);
      const Residuals there = Miss(model, rpc, origin, grid);
      for (std::size_t i = 0; i < here.values.size(); ++i) columns[k].push_back(there.values[i] - here.values[i]);
    }
    std::array<std::array<double, 5>, 4> normal{};
    for (std::size_t i = 0; i < here.values.size(); ++i) {
      for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) normal[a][b] += columns[a][i] * columns[b][i];
        normal[a][4] -= columns[a][i] * here.values[i];
      }
    }
    const std::array<double, 4> change = Solve(normal);
    for (int k = 0; k < 4; ++k) look[k] += change[k] * step[k];
  }
  return look;
}

TEST(RealPneoDocument, LookAnglesFittedToItsRpcModelNeedRefraction) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const TempFolder folder;
  // The detector's pitch over the focal length, centred on the boresight: where the fit starts.
  const double pitch = 12e-6, focal = 25.2, columns = 29393;
  const LookAngles start = {-pitch / focal * (columns - 1) / 2.0, pitch / focal, 0.0, 0.0};
  const fs::path fixture = WriteFixture(folder, start);
  const LoadedScene scene = LoadScene(fixture);
  const SceneGeometry geometry = MakeSceneGeometry(scene.road, DeliveryFile::OnDisk(fixture));
  // The document says its RPC model was made with refraction: the scene's model applies it.
  ASSERT_TRUE(geometry.model.refraction);
  ASSERT_EQ(geometry.model.columns, columns);
  // The block is read where it was put: the model's look angles are the coefficients written.
  EXPECT_NEAR(geometry.model.lookX0, start[0], 1e-15);
  EXPECT_NEAR(geometry.model.lookX1, start[1], 1e-20);
  EXPECT_EQ(geometry.model.lookY0, 0.0);
  EXPECT_EQ(geometry.model.lookY1, 0.0);
  const rpc::RpcModel rpc =
      rpc::RpcModel::Read(ReadBytes(RealDocument("pneo", kRpcDocument)), RealDocument("pneo", kRpcDocument));

  // The rows both the ephemeris and the quaternion list cover (beyond them the record's samples
  // are extrapolated), over the whole width, at 0, 500 and 1000 m.
  const DimData& tree = scene.Tree();
  const DimEphemerisPoints& ephemeris = *tree.geometry->ephemeris->points;
  const DimQuaternionList& quaternions = *(*tree.geometry->attitudes)->list;
  const double linePeriod = scene.Record().linePeriod;
  const double firstRow = std::ceil(std::max(ephemeris.points[0].relTime, quaternions.items[0].relTime) / linePeriod);
  const double lastRow = std::floor(
      std::min(ephemeris.points[ephemeris.count - 1].relTime, quaternions.items[quaternions.count - 1].relTime) /
      linePeriod);
  EXPECT_NEAR(firstRow, 66.0, 1.0);
  EXPECT_NEAR(lastRow, 666.0, 1.0);
  std::vector<GridPoint> grid;
  for (double height : {0.0, 500.0, 1000.0}) {
    for (int i = 0; i <= 6; ++i) {
      for (int j = 0; j <= 20; ++j) {
        grid.push_back({firstRow + (lastRow - firstRow) * i / 6.0, (columns - 1) * j / 20.0, height});
      }
    }
  }
  const int origin = tree.rasterCS->pixelOrigin;

  geometry::SensorModel refracted = geometry.model;
  const LookAngles withRefraction = Fit(refracted, rpc, origin, grid, start);
  SetLookAngles(refracted, withRefraction);
  const Residuals bent = Miss(refracted, rpc, origin, grid);

  geometry::SensorModel straight = geometry.model;
  straight.refraction = false;
  const LookAngles withoutRefraction = Fit(straight, rpc, origin, grid, start);
  SetLookAngles(straight, withoutRefraction);
  const Residuals unbent = Miss(straight, rpc, origin, grid);

  std::printf("rows %.0f-%.0f (0-based), %zu points at 0, 500, 1000 m\n", firstRow, lastRow, grid.size());
  std::printf("with refraction:    XLOS_0 %.9g XLOS_1 %.9g YLOS_0 %.9g YLOS_1 %.9g: rms %.4f, worst %.4f pixel\n",
              withRefraction[0], withRefraction[1], withRefraction[2], withRefraction[3], bent.rms, bent.worst);
  std::printf("without refraction: XLOS_0 %.9g XLOS_1 %.9g YLOS_0 %.9g YLOS_1 %.9g: rms %.4f, worst %.4f pixel\n",
              withoutRefraction[0], withoutRefraction[1], withoutRefraction[2], withoutRefraction[3], unbent.rms,
              unbent.worst);
  EXPECT_LE(bent.rms, 0.015);
  EXPECT_LE(bent.worst, 0.05);
  EXPECT_GT(unbent.rms, 0.1);
  // The conventions hold on real data: the fitted column slope is the detector's pitch over the
  // focal length.
  EXPECT_NEAR(withRefraction[1] / (pitch / focal), 1.0, 1e-5);

  // The fitted coefficients written into the document give the same through the plug-in's road.
  const TempFolder fitted;
  const fs::path refit = WriteFixture(fitted, withRefraction);
  const LoadedScene again = LoadScene(refit);
  const Residuals road = Miss(MakeSceneGeometry(again.road, DeliveryFile::OnDisk(refit)).model, rpc, origin, grid);
  EXPECT_NEAR(road.rms, bent.rms, 1e-6);
  EXPECT_NEAR(road.worst, bent.worst, 1e-6);
}

}  // namespace
