#include "host/rpc/model_rpc.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/geometry/loaded_scene.h"
#include "tests/support/document_folders.h"

namespace {

TEST(Probe, Figures) {
  std::vector<std::filesystem::path> docs = {SampleDocument("phr"), SampleDocument("pneo")};
  for (const auto& d : RealDocuments("phr")) docs.push_back(d);
  for (const auto& d : docs) {
    const LoadedScene scene = LoadScene(d);
    const geometry::SensorModel model = geometry::MakeSensorModel(scene.Record());
    for (double low : {-500.0, 0.0}) {
      const rpc::ModelRpc fit = rpc::FitModelRpc(model, {low, low + 2000.0, {}});
      std::printf("%s h %g: check worst %.3g px (l %.3g s %.3g) rms %.3g; fit worst %.3g; metres %.3g; cond %.3g %.3g %.3g %.3g damp %g %g\n",
                  d.filename().c_str(), low, fit.check.worstPixels, fit.check.worstLine, fit.check.worstSample,
                  fit.check.rmsPixels, fit.fit.worstPixels, fit.check.worstMetres, fit.fits.line.condition,
                  fit.fits.sample.condition, fit.fits.lon.condition, fit.fits.lat.condition, fit.fits.line.damping,
                  fit.fits.sample.damping);
    }
  }
}

}  // namespace
