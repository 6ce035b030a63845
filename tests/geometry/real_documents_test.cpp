// The model of the records of the real Pleiades documents re-locates their own frame vertices.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/geometry/located_point.h"
#include "tests/geometry/loaded_scene.h"
#include "tests/support/document_folders.h"

namespace {

// Each vertex within one pixel of where the document puts it, at the height that fits best (the
// documents give none); the figures each reaches are printed for the record.
TEST(RealPhrDocuments, FrameVerticesRelocatedWithinOnePixel) {
  SKIP_WITHOUT_REAL_DOCUMENTS();
  const auto documents = RealDocuments("phr");
  ASSERT_FALSE(documents.empty());
  for (const auto& document : documents) {
    SCOPED_TRACE(document.filename().string());
    const LoadedScene scene = LoadScene(document);
    const geometry::SensorModel model = geometry::MakeSensorModel(scene.Record());
    const DimData& tree = scene.Tree();
    ASSERT_NE(tree.rasterCS, nullptr);
    const int origin = tree.rasterCS->pixelOrigin;
    EXPECT_EQ(origin, 1);
    const DimFrameVertices& vertices = **tree.frameVertices;
    ASSERT_EQ(vertices.count, 4);
    for (int i = 0; i < vertices.count; ++i) {
      const DimFrameVertex& v = vertices.vertices[i];
      const geometry::LocatedPointFit fit =
          geometry::FitLocatedPoint(model, v.row - origin, v.col - origin, v.lon, v.lat, std::nullopt);
      std::printf("%s vertex %d: %.3f m, %.3f pixel at %.1f m\n", document.filename().c_str(), i + 1, fit.metres,
                  fit.pixels, fit.height);
      EXPECT_LT(fit.pixels, 1.0) << "vertex " << i + 1;
      EXPECT_GT(fit.height, geometry::kLowestGroundHeight);
      EXPECT_LT(fit.height, geometry::kHighestGroundHeight);
    }
  }
}

}  // namespace
