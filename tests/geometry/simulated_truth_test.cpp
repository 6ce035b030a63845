// The model of the samples' records against the simulator's exact ground points.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "host/geometry/located_point.h"
#include "host/program/scene_geometry.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/document_folders.h"
#include "tests/support/simulated_truth.h"

namespace {

// The parameter is a sample's name: it picks the document and its truth file, and decides the
// height expected of the frame vertices.
class SimulatedTruth : public testing::TestWithParam<std::string> {};

// Horizontal distance in metres between two points of the same height.
double Metres(const geometry::Vector3& a, const geometry::Vector3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The model as the geometry commands make it: with refraction where the document says its products
// were made with it (the PNEO sample), as the simulator's truth then is.
geometry::SensorModel CommandsModel(const LoadedScene& scene, const std::string& sensor) {
  geometry::SensorModel model = MakeSceneGeometry(scene.road, DeliveryFile::OnDisk(SampleDocument(sensor))).model;
  EXPECT_EQ(model.refraction, sensor == "pneo");
  return model;
}

TEST_P(SimulatedTruth, ImageToGroundAndBackAtEachHeight) {
  const LoadedScene scene = LoadScene(SampleDocument(GetParam()));
  const geometry::SensorModel model = CommandsModel(scene, GetParam());
  const int origin = scene.Tree().rasterCS->pixelOrigin;
  const std::vector<TruthRow> truth = ReadTruthCsv(SampleTruth(GetParam()));
  ASSERT_FALSE(truth.empty());
  geometry::SensorModel straight = model;
  straight.refraction = false;
  std::set<double> heights;
  double worstMetres = 0.0, worstPixels = 0.0, worstStraight = 0.0;
  for (const TruthRow& t : truth) {
    heights.insert(t.height);
    const geometry::Vector3 known = geometry::CartesianOf({t.lon, t.lat, t.height});
    const geometry::GroundLocation ground = geometry::ImageToGround(model, t.row - origin, t.col - origin, t.height);
    const double metres = Metres(ground.ground, known);
    const geometry::ImageLocation image = geometry::GroundToImage(model, t.lon, t.lat, t.height);
    const double pixels = std::hypot(image.row + origin - t.row, image.col + origin - t.col);
    EXPECT_LT(metres, 0.01) << "row " << t.row << " col " << t.col << " height " << t.height;
    EXPECT_LT(pixels, 1e-3) << "row " << t.row << " col " << t.col << " height " << t.height;
    worstMetres = std::max(worstMetres, metres);
    worstPixels = std::max(worstPixels, pixels);
    worstStraight =
        std::max(worstStraight,
                 Metres(geometry::ImageToGround(straight, t.row - origin, t.col - origin, t.height).ground, known));
  }
  EXPECT_EQ(heights.size(), 3u);
  // Without refraction the PNEO sample's truth is missed by what the air moves its points (0.4-0.5 m).
  if (model.refraction) {
    EXPECT_GT(worstStraight, 0.3);
  }
  std::printf(
      "%s: %zu truth points, image to ground worst %.2e m, ground to image worst %.2e pixel; "
      "the straight model's worst %.2e m\n",
      GetParam().c_str(), truth.size(), worstMetres, worstPixels, worstStraight);
}

// The document's own footprint is exact for the simulator: each vertex at its height (PNEO gives
// H, PHR none: the fitted height then) re-locates within a hundredth of a pixel.
TEST_P(SimulatedTruth, FrameVerticesRelocated) {
  const LoadedScene scene = LoadScene(SampleDocument(GetParam()));
  const geometry::SensorModel model = CommandsModel(scene, GetParam());
  const int origin = scene.Tree().rasterCS->pixelOrigin;
  const DimFrameVertices& vertices = **scene.Tree().frameVertices;
  ASSERT_EQ(vertices.count, 4);
  for (int i = 0; i < vertices.count; ++i) {
    const DimFrameVertex& v = vertices.vertices[i];
    const geometry::LocatedPointFit fit =
        geometry::FitLocatedPoint(model, v.row - origin, v.col - origin, v.lon, v.lat, std::nullopt);
    EXPECT_LT(fit.pixels, 0.01) << "vertex " << i + 1;
    EXPECT_NEAR(fit.height, GetParam() == "phr" ? 150.0 : 50.0, 1.0) << "vertex " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SimulatedTruth, testing::Values("phr", "pneo"));

}  // namespace
