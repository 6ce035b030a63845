// BM_ExtractGenericParams/list_<n>: pleiadesExtractGenericParams on a loaded handle whose attitude is
// a quaternion list of n entries, so that the cost of interpolating the list shows as it grows. The
// documents come from the test fixture generator; the plug-in is loaded as a host loads it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/plugin_road.h"
#include "host/plugin_loader/plugin_results.h"
#include "host/toolkit/host_extras.h"
#include "tests/fixtures/dimap_fixture.h"
#include "tests/fixtures/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The plug-in, loaded on first use; null (with why in *failure) when it cannot be loaded.
const PluginExports* Plugin(std::string* failure) {
  static std::string error;
  static const std::unique_ptr<PluginLibrary> plugin = []() -> std::unique_ptr<PluginLibrary> {
    try {
      return std::make_unique<PluginLibrary>(PLEIADES_PLUGIN_PATH);
    } catch (const std::runtime_error& e) {
      error = e.what();
      return nullptr;
    }
  }();
  *failure = error;
  return plugin ? &plugin->Exports() : nullptr;
}

// Each call fills a new record from the same loaded handle; the record is given back untimed.
void ExtractGenericParamsOnList(benchmark::State& state, int quaternions) {
  std::string failure;
  const PluginExports* plugin = Plugin(&failure);
  if (plugin == nullptr) {
    state.SkipWithError(failure.c_str());
    return;
  }
  TempFolder folder;
  DimapFixture fixture;
  fixture.polynomialOrder = 0;
  fixture.quaternionTimes = QuaternionTimes(quaternions);
  const SceneNames scene(WriteScene(folder, fixture));
  const std::unique_ptr<StringList, void (*)(StringList*)> supportFiles(
      zkstr_StringListAppend(nullptr, HostPath(folder.Path() / "scene.xml").c_str(), nullptr), zkstr_StringListFree);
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

const bool kRegistered = [] {
  for (const int quaternions : {100, 1000, 10000}) {
    benchmark::RegisterBenchmark(("BM_ExtractGenericParams/list_" + std::to_string(quaternions)).c_str(),
                                 ExtractGenericParamsOnList, quaternions)
        ->UseManualTime();
  }
  return true;
}();

}  // namespace
