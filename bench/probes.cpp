// The probes' child side, and the parent-side benchmarks that start them.
#include "bench/probes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "bench/registration.h"
#include "bench/road_failure.h"
#include "bench/subprocess.h"
#include "dimap/dimap_testing.h"
#include "host/plugin_loader/scene_road.h"
#include "host/toolkit/host_extras.h"
#include "host/toolkit/toolkit_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Print(const char* key, double value) { std::printf("%s %.3f\n", key, value); }

// Extraction of one scene, released at once; the time of the extraction alone, in microseconds.
double TimedExtraction(const PluginExports& plugin, const char* image) {
  const SceneNames scene(image);
  int32_t found = 0;
  StringList* list = plugin.identifySupportFiles(scene.image.c_str(), scene.Directory(), &found, nullptr);
  const Clock::time_point start = Clock::now();
  SensorMetaData* handle = plugin.extractSensorMetaData(list, scene.image.c_str(), nullptr);
  const double elapsed = MicrosecondsSince(start);
  plugin.freeSensorMetaData(handle, nullptr);
  zkstr_StringListFree(list);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot extract ") + image);
  return elapsed;
}

int FirstLookup(const char* pluginPath, const char* image, const char* otherImage) {
  const PluginLibrary plugin(pluginPath);
  Print("first_extract_us", TimedExtraction(plugin.Exports(), image));
  Print("same_scene_again_us", TimedExtraction(plugin.Exports(), image));
  Print("other_scene_us", TimedExtraction(plugin.Exports(), otherImage));
  return 0;
}

int ProjLookup() {
  Clock::time_point start = Clock::now();
  const bool found = zkawp_PE_pe_factory_geogcs(4326) != nullptr;
  Print("db_open_and_lookup_us", MicrosecondsSince(start));
  start = Clock::now();
  zkawp_PE_pe_factory_geogcs(4326);
  Print("cached_lookup_us", MicrosecondsSince(start));
  start = Clock::now();
  zkawp_PE_pe_factory_projcs(32631);
  Print("other_code_us", MicrosecondsSince(start));
  return found ? 0 : 1;
}

// A "Vm...:  N kB" line of /proc/self/status, in KiB; -1 when it is missing.
double ProcessStatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return -1;
}

// Sets the process's resident high-water mark (VmHWM) back to its present resident set. getrusage's
// maxrss cannot be used here: it keeps the parent's high-water mark across posix_spawn and exec.
bool ResetResidentHighWaterMark() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.flush();
  return static_cast<bool>(clearRefs);
}

// The road on a small scene first, so that the coordinate-system database and the code pages are in
// before the measured road, then the road on image with the high-water marks before and after it.
int RoadPeak(const char* pluginPath, const char* smallImage, const char* image) {
  const PluginLibrary plugin(pluginPath);
  if (!WentThrough(RunSceneRoad(plugin.Exports(), SceneNames(smallImage), RoadEnd::kGenericParameters))) return 1;
  const bool reset = ResetResidentHighWaterMark();
  const double residentBefore = ProcessStatusKiB("VmRSS");
  const ZkHeapStats heapBefore = zkmsc_test_HeapStats();
  // The DIMAP library parses with its own pugixml, whose allocations it counts (not its releases):
  // what every parse of the road allocated, a parse's peak when the road parses once.
  const int64_t pugixmlBefore = zkdimap_test_PugixmlBytesAllocatedOnThisThread();
  const Clock::time_point start = Clock::now();
  // The road gives back all it holds before its time is taken and the heap is counted.
  if (!WentThrough(RunSceneRoad(plugin.Exports(), SceneNames(image), RoadEnd::kGenericParameters))) return 1;
  Print("road_us", MicrosecondsSince(start));
  const ZkHeapStats heapAfter = zkmsc_test_HeapStats();
  // Without the reset the high-water mark may predate this road: then the growth is unknown (-1).
  Print("peak_rss_growth_kib", reset ? ProcessStatusKiB("VmHWM") - residentBefore : -1.0);
  // The heap's peak is since the process started; it belongs to this road only when it grew during it.
  Print("host_heap_peak_kib", heapAfter.peakBytes > heapBefore.peakBytes
                                  ? static_cast<double>(heapAfter.peakBytes - heapBefore.liveBytes) / 1024.0
                                  : -1.0);
  Print("pugixml_allocated_kib",
        static_cast<double>(zkdimap_test_PugixmlBytesAllocatedOnThisThread() - pugixmlBefore) / 1024.0);
  Print("host_heap_left_blocks", static_cast<double>(heapAfter.liveBlocks - heapBefore.liveBlocks));
  return 0;
}

// The "key value" lines of a probe child, or an empty map when it failed.
std::map<std::string, double> RunChild(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{SelfExecutablePath(), "--probe"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ProcessRun run = RunProcess(command);
  std::map<std::string, double> values;
  if (run.exitStatus != 0) return values;
  std::istringstream lines(run.out);
  std::string key;
  double value = 0;
  while (lines >> key >> value) values[key] = value;
  return values;
}

// Sets every value as a counter; the benchmark's own time is the value named timeKey.
bool ReportChild(benchmark::State& state, const std::map<std::string, double>& values, const std::string& timeKey) {
  const auto time = values.find(timeKey);
  if (time == values.end()) return false;
  state.SetIterationTime(time->second * 1e-6);
  for (const auto& [key, value] : values) state.counters[key] = value;
  return true;
}

void FirstProjLookup(benchmark::State& state, const std::string& pluginPath, const BenchInput& input,
                     const BenchInput& other) {
  for (auto _ : state) {
    auto values = RunChild({"first-lookup", pluginPath, input.image.string(), other.image.string()});
    const auto lookups = RunChild({"proj-lookup"});
    values.insert(lookups.begin(), lookups.end());
    if (!ReportChild(state, values, "first_extract_us") || lookups.empty()) state.SkipWithError("the probe failed");
  }
}

void RoadPeakMemory(benchmark::State& state, const std::string& pluginPath, const BenchInput& small,
                    const BenchInput& input) {
  for (auto _ : state) {
    if (!ReportChild(state, RunChild({"road-peak", pluginPath, small.image.string(), input.image.string()}),
                     "road_us")) {
      state.SkipWithError("the probe failed");
    }
  }
  state.counters["document_kib"] = static_cast<double>(input.bytes) / 1024.0;
}

}  // namespace

int RunProbe(int argc, char** argv) {
  try {
    const std::string kind = argc > 0 ? argv[0] : "";
    if (kind == "first-lookup" && argc == 4) return FirstLookup(argv[1], argv[2], argv[3]);
    if (kind == "proj-lookup" && argc == 1) return ProjLookup();
    if (kind == "road-peak" && argc == 4) return RoadPeak(argv[1], argv[2], argv[3]);
    std::fprintf(stderr, "unknown probe\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "probe failed: %s\n", error.what());
  }
  return 2;
}

void RegisterProbeBenchmarks(const std::string& pluginPath, const std::vector<BenchInput>& loadable) {
  if (loadable.size() < 2) return;
  benchmark::RegisterBenchmark(("BM_FirstProjLookup/" + loadable[0].name).c_str(), FirstProjLookup, pluginPath,
                               loadable[0], loadable[1])
      ->Iterations(1)
      ->UseManualTime();
  const auto bySize = [](const BenchInput& a, const BenchInput& b) { return a.bytes < b.bytes; };
  const BenchInput& smallest = *std::min_element(loadable.begin(), loadable.end(), bySize);
  const BenchInput& largest = *std::max_element(loadable.begin(), loadable.end(), bySize);
  benchmark::RegisterBenchmark(("BM_RoadPeakMemory/" + largest.name).c_str(), RoadPeakMemory, pluginPath, smallest,
                               largest)
      ->Iterations(1)
      ->UseManualTime();
}
