// BM_ExtractGenericParams/list_<n>: pleiadesExtractGenericParams on a loaded handle whose attitude is
// a quaternion list of n entries, so that the cost of interpolating the list shows as it grows. The
// documents come from the test fixture generator; the plug-in is the one main() loaded.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/nothing_kept.h"
#include "bench/registration.h"
#include "host/plugin_loader/plugin_results.h"
#include "host/plugin_loader/scene_road.h"
#include "host/toolkit/host_extras.h"
#include "tests/support/fixture_documents.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each call fills a new record from the same loaded handle; the record is given back untimed.
void ExtractGenericParamsOnList(benchmark::State& state, const PluginExports* plugin, int quaternions) {
  const NothingKept nothingKept;
  TempFolder folder;
  DimapFixture fixture;
  fixture.polynomialOrder = 0;
  fixture.quaternionTimes = QuaternionTimes(quaternions);
  const SceneNames scene(WriteScene(folder, fixture));
  const std::unique_ptr<StringList, void (*)(StringList*)> supportFiles(
      zkstr_StringListAppend(nullptr, HostTextOf(folder.Path() / "scene.xml").c_str(), nullptr), zkstr_StringListFree);
  const auto release = [plugin](SensorMetaData* handle) { plugin->freeSensorMetaData(handle, nullptr); };
  const std::unique_ptr<SensorMetaData, decltype(release)> handle(
      plugin->extractSensorMetaData(supportFiles.get(), scene.image.c_str(), nullptr), release);
  if (!handle) {
    state.SkipWithError("extraction failed");
    return;
  }
  int32_t intOut = 0;
  double doubleOut = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    GenericParameters* parameters =
        plugin->extractGenericParams(handle.get(), nullptr, 0, &intOut, &doubleOut, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (parameters == nullptr) {
      state.SkipWithError("generic parameters failed");
      break;
    }
    ReleaseGenericParameters(parameters);
  }
  state.counters["quaternions"] = quaternions;
}

}  // namespace

void RegisterQuaternionListBenchmarks(const PluginExports& plugin) {
  for (const int quaternions : {100, 1000, 10000}) {
    benchmark::RegisterBenchmark(("BM_ExtractGenericParams/list_" + std::to_string(quaternions)).c_str(),
                                 ExtractGenericParamsOnList, &plugin, quaternions)
        ->UseManualTime();
  }
}
