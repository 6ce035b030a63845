// Ours: each export of the real plug-in on each input, and the whole road of one scene.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/registration.h"
#include "bench/road_failure.h"
#include "bench/thread_cpu_clock.h"
#include "host/plugin_loader/plugin_results.h"
#include "host/plugin_loader/scene_road.h"
#include "host/toolkit/host_extras.h"
#include "tests/support/printed_reports.h"

namespace {

// The support-file list of a scene, as the host holds it while it extracts.
std::unique_ptr<StringList, void (*)(StringList*)> SupportFiles(const PluginExports& plugin, const SceneNames& scene) {
  int32_t found = 0;
  return {plugin.identifySupportFiles(scene.image.c_str(), scene.Directory(), &found, nullptr), zkstr_StringListFree};
}

void IsFileValid(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  int32_t valid = 0;
  for (auto _ : state) benchmark::DoNotOptimize(plugin->isFileValid(scene.image.c_str(), scene.Directory(), &valid));
  if (valid != 1) state.SkipWithError("not valid");
}

// The host receives the list and gives it back, so both are timed.
void IdentifySupportFiles(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  for (auto _ : state) {
    auto list = SupportFiles(*plugin, scene);
    benchmark::DoNotOptimize(list.get());
  }
}

// Times the extraction only; each handle is released outside the timing.
void ExtractSensorMetaData(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  const auto list = SupportFiles(*plugin, scene);
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    SensorMetaData* handle = plugin->extractSensorMetaData(list.get(), scene.image.c_str(), nullptr);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    if (handle == nullptr) {
      state.SkipWithError("extraction failed");
      break;
    }
    plugin->freeSensorMetaData(handle, nullptr);
  }
}

// One handle, loaded once; each call fills a new record, which is given back outside the timing.
void ExtractGenericParams(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  const auto list = SupportFiles(*plugin, scene);
  const auto release = [plugin](SensorMetaData* handle) { plugin->freeSensorMetaData(handle, nullptr); };
  const std::unique_ptr<SensorMetaData, decltype(release)> handle(
      plugin->extractSensorMetaData(list.get(), scene.image.c_str(), nullptr), release);
  if (!handle) {
    state.SkipWithError("extraction failed");
    return;
  }
  int32_t intOut = 0;
  double doubleOut = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    GenericParameters* parameters =
        plugin->extractGenericParams(handle.get(), nullptr, 0, &intOut, &doubleOut, nullptr);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    if (parameters == nullptr) {
      state.SkipWithError("generic parameters failed");
      break;
    }
    ReleaseGenericParameters(parameters);
  }
}

// Times the release only: each iteration extracts a batch of handles outside the timing and releases
// them inside it, and counts the mean, so that reading the clock stays out of a call of microseconds.
void FreeSensorMetaData(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene,
                        std::uintmax_t documentBytes) {
  const auto list = SupportFiles(*plugin, scene);
  std::vector<SensorMetaData*> handles(TimedBatchSize(documentBytes));
  for (auto _ : state) {
    for (std::size_t made = 0; made < handles.size(); ++made) {
      handles[made] = plugin->extractSensorMetaData(list.get(), scene.image.c_str(), nullptr);
      if (handles[made] == nullptr) {
        for (std::size_t i = 0; i < made; ++i) plugin->freeSensorMetaData(handles[i], nullptr);
        state.SkipWithError("extraction failed");
        return;
      }
    }
    const double start = ThreadCpuSeconds();
    for (SensorMetaData* handle : handles) plugin->freeSensorMetaData(handle, nullptr);
    state.SetIterationTime((ThreadCpuSeconds() - start) / static_cast<double>(handles.size()));
  }
}

// The road as the host takes it; the road's owners give everything back inside the timing.
void Road(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  for (auto _ : state) {
    const SceneRoad road = RunSceneRoad(*plugin, scene, RoadEnd::kGenericParameters);
    if (!WentThrough(road)) {
      state.SkipWithError(RoadFailure(road).c_str());
      break;
    }
  }
}

// Takes the scene down the road once. The loader prints the detailed cause of a failed load; it is
// collected here instead of reaching the console. Returns "" or what failed.
std::string TryRoad(const PluginExports& plugin, const SceneNames& scene) {
  const PrintedReports printed;
  std::string failure = RoadFailure(RunSceneRoad(plugin, scene, RoadEnd::kGenericParameters));
  if (failure.empty()) return failure;
  for (const std::string& line : printed.Lines()) failure += " / " + line;
  return failure;
}

}  // namespace

std::vector<BenchInput> RegisterPluginBenchmarks(const std::vector<BenchInput>& inputs, const PluginExports& plugin,
                                                 std::vector<std::string>& notes) {
  std::vector<BenchInput> loadable;
  for (const BenchInput& input : inputs) {
    const SceneNames scene(input.image);
    const auto add = [&](const char* kind, auto function) {
      return benchmark::RegisterBenchmark((std::string(kind) + "/" + input.name).c_str(), function, &plugin, scene);
    };
    add("BM_IsFileValid", IsFileValid);
    add("BM_IdentifySupportFiles", IdentifySupportFiles);
    // This first road also opens the coordinate-system database, so that no timed run below pays it.
    const std::string failure = TryRoad(plugin, scene);
    if (!failure.empty()) {
      notes.push_back(input.name + " does not go down the road: " + failure);
      continue;
    }
    add("BM_ExtractSensorMetaData", ExtractSensorMetaData)->UseManualTime();
    add("BM_ExtractGenericParams", ExtractGenericParams)->UseManualTime();
    // The extractions outside the timing cost some thirty times the releases inside it: a shorter
    // timed total keeps the run short and still takes thousands of releases of a small document.
    benchmark::RegisterBenchmark(("BM_FreeSensorMetaData/" + input.name).c_str(), FreeSensorMetaData, &plugin, scene,
                                 input.bytes)
        ->UseManualTime()
        ->MinTime(0.005);
    add("BM_Road", Road);
    loadable.push_back(input);
  }
  return loadable;
}
