// Ours: each export of the real plug-in on each input, and the whole road of one scene, one scene after
// another (each road begins with nothing of its scene kept: the extraction's parse is not kept again).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/nothing_kept.h"
#include "bench/registration.h"
#include "bench/road_failure.h"
#include "bench/thread_cpu_clock.h"
#include "dimap/dimap_testing.h"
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

// The DIMAP library keeps the parse of a released document for the next open of the same bytes, so
// the validity test and the extraction of a scene parse it once between them. Each call is timed on
// its own in two cases: the first on a scene (nothing kept: the parse is paid), and the call that
// follows another on the same scene (the parse of that one taken again), as the extraction follows
// the validity test on the road. The kept parses are released outside the timing.

// pleiadesIsFileValid, the first on the scene.
void IsFileValid(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  const NothingKept nothingKept;
  int32_t valid = 0;
  for (auto _ : state) {
    zkdimap_test_ReleaseKeptParses();
    const double start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(plugin->isFileValid(scene.image.c_str(), scene.Directory(), &valid));
    state.SetIterationTime(ThreadCpuSeconds() - start);
  }
  if (valid != 1) state.SkipWithError("not valid");
}

// pleiadesIsFileValid right after another on the same scene (untimed).
void IsFileValidAgain(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  const NothingKept nothingKept;
  int32_t valid = 0;
  for (auto _ : state) {
    zkdimap_test_ReleaseKeptParses();
    plugin->isFileValid(scene.image.c_str(), scene.Directory(), &valid);
    const double start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(plugin->isFileValid(scene.image.c_str(), scene.Directory(), &valid));
    state.SetIterationTime(ThreadCpuSeconds() - start);
  }
  if (valid != 1) state.SkipWithError("not valid");
}

// The host receives the list and gives it back, so both are timed.
void IdentifySupportFiles(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene) {
  const NothingKept nothingKept;
  for (auto _ : state) {
    auto list = SupportFiles(*plugin, scene);
    benchmark::DoNotOptimize(list.get());
  }
}

// Times the extraction only; each handle is released outside the timing. afterValidity: a validity
// test of the scene (untimed) comes first, as on the road; else nothing of the scene is kept.
void ExtractSensorMetaData(benchmark::State& state, const PluginExports* plugin, const SceneNames& scene,
                           bool afterValidity) {
  const NothingKept nothingKept;
  const auto list = SupportFiles(*plugin, scene);
  int32_t valid = 0;
  for (auto _ : state) {
    zkdimap_test_ReleaseKeptParses();
    if (afterValidity) plugin->isFileValid(scene.image.c_str(), scene.Directory(), &valid);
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
  const NothingKept nothingKept;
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
  const NothingKept nothingKept;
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
  const NothingKept nothingKept;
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
    add("BM_IsFileValid", IsFileValid)->UseManualTime();
    add("BM_IsFileValidAgain", IsFileValidAgain)->UseManualTime();
    add("BM_IdentifySupportFiles", IdentifySupportFiles);
    // This first road also opens the coordinate-system database, so that no timed run below pays it.
    const std::string failure = TryRoad(plugin, scene);
    if (!failure.empty()) {
      notes.push_back(input.name + " does not go down the road: " + failure);
      continue;
    }
    for (const bool afterValidity : {false, true}) {
      const std::string kind = afterValidity ? "BM_ExtractAfterValid/" : "BM_ExtractSensorMetaData/";
      benchmark::RegisterBenchmark((kind + input.name).c_str(), ExtractSensorMetaData, &plugin, scene, afterValidity)
          ->UseManualTime();
    }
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
