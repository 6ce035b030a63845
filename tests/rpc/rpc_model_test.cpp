// The host side's RPC model: GDAL's RPC transformer in the scene document's ROW/COL numbering.
// The samples' RPC models are fitted to the simulator's exact ground points (their truth files)
// to 1e-8 pixel, so every truth point must come back in both directions, in each profile's
// numbering; the real PNEO RPC document must put its product's frame vertices on their ROW/COL.
#include "host/rpc/rpc_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/document_folders.h"
#include "tests/support/simulated_truth.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPixelTolerance = 1e-6;  // the fits and GDAL reach 1e-8 pixel and 1e-8 m
constexpr double kMetreTolerance = 1e-6;

// Horizontal distance (m) between two nearby geodetic points, on a sphere of the equatorial radius.
double Metres(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  const double north = (lat2 - lat1) * kDegree * 6378137.0;
  const double east = (lon2 - lon1) * kDegree * 6378137.0 * std::cos(lat1 * kDegree);
  return std::hypot(north, east);
}

struct Worst {
  double pixels = 0.0, metres = 0.0;
};

Worst AgainstTruth(const rpc::RpcModel& model, const std::vector<TruthRow>& truth) {
  Worst worst;
  for (const TruthRow& p : truth) {
    const rpc::RpcImagePoint image = model.GroundToImage(p.lon, p.lat, p.height);
    worst.pixels = std::fmax(worst.pixels, std::fmax(std::fabs(image.row - p.row), std::fabs(image.col - p.col)));
    const auto [lon, lat] = model.ImageToGround(p.row, p.col, p.height);
    worst.metres = std::fmax(worst.metres, Metres(p.lon, p.lat, lon, lat));
  }
  return worst;
}

// The model of the RPC document at path, read as the program reads it: its bytes, under its name.
rpc::RpcModel ReadModel(const fs::path& path) { return rpc::RpcModel::Read(ReadBytes(path), path); }

class SampleRpcModels : public testing::TestWithParam<const char*> {};

TEST_P(SampleRpcModels, GiveTheTruthBackInTheDocumentsNumberingBothWays) {
  const rpc::RpcModel model = ReadModel(SampleRpc(GetParam()));
  EXPECT_EQ(model.Profile(), std::string(GetParam()) == "phr" ? "PHR_SENSOR" : "PNEO_SENSOR");
  const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth(GetParam()));
  ASSERT_FALSE(truth.empty());
  const Worst worst = AgainstTruth(model, truth);
  EXPECT_LT(worst.pixels, kPixelTolerance);
  EXPECT_LT(worst.metres, kMetreTolerance);
}

// Read with the other profile's numbering, the same coefficients miss every point by one pixel:
// the offset of each profile is what puts the truth back.
TEST_P(SampleRpcModels, TheOtherProfilesNumberingMissesByExactlyOnePixel) {
  const std::string own = std::string(GetParam()) == "phr" ? "PHR_SENSOR" : "PNEO_SENSOR";
  const std::string other = own == "PHR_SENSOR" ? "PNEO_SENSOR" : "PHR_SENSOR";
  std::string text = ReadBytes(SampleRpc(GetParam()));
  for (size_t at = text.find(own); at != std::string::npos; at = text.find(own, at))
    text.replace(at, own.size(), other);
  const rpc::RpcModel relabelled = rpc::RpcModel::Read(text, "RPC_RELABELLED.XML");
  ASSERT_EQ(relabelled.Profile(), other);
  const double expected = rpc::NumberingOf(own).rpcMinusDocument - rpc::NumberingOf(other).rpcMinusDocument;
  EXPECT_EQ(std::fabs(expected), 1.0);
  for (const TruthRow& p : ReadTruthCsv(SampleTruth(GetParam()))) {
    const rpc::RpcImagePoint image = relabelled.GroundToImage(p.lon, p.lat, p.height);
    ASSERT_NEAR(image.row - p.row, expected, kPixelTolerance);
    ASSERT_NEAR(image.col - p.col, expected, kPixelTolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, SampleRpcModels, testing::Values("phr", "pneo"));

struct Vertex {
  double lon, lat, height, row, col;
};

std::vector<Vertex> FrameVertices(const fs::path& document) {
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_file(document.c_str())) << document;
  std::vector<Vertex> vertices;
  for (const pugi::xpath_node& node : xml.select_nodes("//Dataset_Extent/Vertex")) {
    const pugi::xml_node v = node.node();
    vertices.push_back({v.child("LON").text().as_double(), v.child("LAT").text().as_double(),
                        v.child("H").text().as_double(), v.child("ROW").text().as_double(),
                        v.child("COL").text().as_double()});
  }
  return vertices;
}

// The delivered RPC and footprint agree to 0.002 pixel on the first line and to 0.04 (row) and
// 0.16 (col) pixel on the last; read one-based, or in GDAL's pixel/line, they would miss by 1 or
// 0.5 pixel.
constexpr double kRealVertexTolerance = 0.25;

TEST(RealPneoRpcModel, PutsItsProductsFrameVerticesOnTheirRowAndCol) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const rpc::RpcModel model = ReadModel(RealDocument("pneo", "RPC_PNEO3_202111071029126_PAN_trimmed.XML"));
  EXPECT_EQ(model.Profile(), "PNEO_SENSOR");
  const std::vector<Vertex> vertices = FrameVertices(RealDocument("pneo", "DIM_PNEO3_202111071029126_PAN_trimmed.XML"));
  ASSERT_EQ(vertices.size(), 4u);
  for (const Vertex& v : vertices) {
    const rpc::RpcImagePoint image = model.GroundToImage(v.lon, v.lat, v.height);
    EXPECT_NEAR(image.row, v.row, kRealVertexTolerance) << "vertex " << v.row << ", " << v.col;
    EXPECT_NEAR(image.col, v.col, kRealVertexTolerance) << "vertex " << v.row << ", " << v.col;
    const auto [lon, lat] = model.ImageToGround(image.row, image.col, v.height);
    EXPECT_LT(Metres(lon, lat, v.lon, v.lat), kMetreTolerance);
  }
}

TEST(RpcModel, RefusesWhatItCannotUseSayingWhy) {
  std::string text = ReadBytes(SampleRpc("pneo"));
  for (size_t at = text.find("PNEO_SENSOR"); at != std::string::npos; at = text.find("PNEO_SENSOR", at))
    text.replace(at, 11, "SPOT_SENSOR");
  const struct {
    fs::path path;
    std::string bytes;
    std::string said;
  } cases[] = {{"RPC_SPOT.XML", text, "no known pixel numbering for RPC models of the profile \"SPOT_SENSOR\""},
               {"order.zip!/IMG/RPC_HALF.XML", text.substr(0, text.size() / 2),
                "RPC document order.zip!/IMG/RPC_HALF.XML: is not well-formed XML"}};
  for (const auto& c : cases) {
    try {
      rpc::RpcModel::Read(c.bytes, c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

TEST(RpcModel, ManyPointsInOneCallAreThePointsOneByOne) {
  const rpc::RpcModel model = ReadModel(SampleRpc("pneo"));
  const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth("pneo"));
  std::vector<rpc::RpcGroundPoint> ground;
  std::vector<rpc::RpcImagePointAtHeight> image;
  for (const TruthRow& p : truth) {
    ground.push_back({p.lon, p.lat, p.height});
    image.push_back({p.row, p.col, p.height});
  }
  const std::vector<rpc::RpcImagePoint> projected = model.GroundToImage(ground);
  const std::vector<std::pair<double, double>> located = model.ImageToGround(image);
  ASSERT_EQ(projected.size(), truth.size());
  ASSERT_EQ(located.size(), truth.size());
  for (size_t i = 0; i < truth.size(); ++i) {
    const rpc::RpcImagePoint one = model.GroundToImage(truth[i].lon, truth[i].lat, truth[i].height);
    EXPECT_EQ(projected[i].row, one.row);
    EXPECT_EQ(projected[i].col, one.col);
    EXPECT_EQ(located[i], model.ImageToGround(truth[i].row, truth[i].col, truth[i].height));
  }
  EXPECT_TRUE(model.GroundToImage(std::span<const rpc::RpcGroundPoint>()).empty());

  // An image point far beyond the scene: GDAL's inversion fails there, alone or among others.
  image.insert(image.begin() + 1, {1e7, 1e7, 0.0});
  const std::vector<std::pair<double, double>> withFar = model.ImageToGround(image);
  ASSERT_EQ(withFar.size(), image.size());
  EXPECT_TRUE(std::isnan(withFar[1].first) && std::isnan(withFar[1].second));
  EXPECT_EQ(withFar[0], located[0]);
  EXPECT_EQ(withFar[2], located[1]);
  EXPECT_THROW(model.ImageToGround(1e7, 1e7, 0.0), std::runtime_error);
}

TEST(RpcModel, OneModelAnswersSeveralThreadsAtOnceAsItAnswersOne) {
  const rpc::RpcModel model = ReadModel(SampleRpc("phr"));
  const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth("phr"));
  std::vector<rpc::RpcImagePoint> alone;
  alone.reserve(truth.size());
  for (const TruthRow& p : truth) alone.push_back(model.GroundToImage(p.lon, p.lat, p.height));
  std::vector<std::vector<rpc::RpcImagePoint>> together(4);
  std::vector<std::thread> threads;
  threads.reserve(together.size());
  for (auto& out : together)
    threads.emplace_back([&] {
      for (const TruthRow& p : truth) out.push_back(model.GroundToImage(p.lon, p.lat, p.height));
    });
  for (std::thread& t : threads) t.join();
  for (const auto& out : together) {
    ASSERT_EQ(out.size(), alone.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].row, alone[i].row);
      EXPECT_EQ(out[i].col, alone[i].col);
    }
  }
}

}  // namespace
