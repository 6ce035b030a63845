// pleiades-bench: prepares the inputs, registers every family of benchmarks on them, runs them with
// Google Benchmark, and ends with the closing table. Started as "pleiades-bench --probe ...", it is
// instead the fresh process of one probe (bench/probes.h).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "bench/bench_inputs.h"
#include "bench/closing_table.h"
#include "bench/geometry_bench.h"
#include "bench/probes.h"
#include "bench/registration.h"
#include "bench/scenes_per_second.h"
#include "host/plugin_loader/plugin_library.h"
#include "tests/support/document_folders.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) return RunProbe(argc - 2, argv + 2);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  InputSources sources;
  sources.realDocuments = RealDocumentsFolder();
  sources.samples = SamplesFolder();
  sources.simulator = PLEIADES_SIMULATOR_PATH;
  sources.quaternionCounts = {100, 1000, 10000, 100000};
  const BenchInputs inputs = BenchInputs::Prepare(sources);
  std::vector<std::string> notes = inputs.notes();

  // The build of the baseline commit that scripts/run-bench made, if any: its plug-in and program run
  // beside ours, each in processes of their own.
  std::string baselinePlugin;
  std::string baselineProgram;
  if (const char* baseline = std::getenv("PLEIADES_BENCH_BASELINE"); baseline != nullptr && *baseline != '\0') {
    baselinePlugin = std::string(baseline) + "/libpleiades.so.1";
    baselineProgram = std::string(baseline) + "/host/program/pleiades-host";
    if (access(baselinePlugin.c_str(), R_OK) != 0 || access(baselineProgram.c_str(), X_OK) != 0) {
      notes.push_back(std::string("no build of commit " PLEIADES_BASELINE_COMMIT " in ") + baseline +
                      ": its columns are left out");
      baselinePlugin.clear();
      baselineProgram.clear();
    }
  } else {
    notes.emplace_back("commit " PLEIADES_BASELINE_COMMIT
                       " was not built (scripts/run-bench builds it): its columns are left out");
  }

  std::unique_ptr<PluginLibrary> plugin;
  try {
    plugin = std::make_unique<PluginLibrary>(PLEIADES_PLUGIN_PATH);
  } catch (const std::runtime_error& error) {
    notes.push_back(std::string("none of ours measured: ") + error.what());
  }
  if (plugin) RegisterQuaternionListBenchmarks(plugin->Exports());
  // Every kind of one input before the next input: a ratio then compares runs made seconds apart,
  // not minutes, which matters on a machine whose load changes.
  const std::string peerScript = std::string(PLEIADES_SOURCE_DIR) + "/bench/elementtree_peer.py";
  std::vector<BenchInput> loadable;
  for (const BenchInput& input : inputs.all()) {
    const std::vector<BenchInput> one{input};
    RegisterFloorBenchmarks(one);
    RegisterDimapBenchmarks(one);
    RegisterPeerBenchmarks(one, PLEIADES_BENCH_PYTHON, peerScript);
    if (!plugin) continue;
    const std::vector<BenchInput> loads = RegisterPluginBenchmarks(one, plugin->Exports(), notes);
    RegisterBaselineGenericParamsBenchmarks(loads, PLEIADES_PLUGIN_PATH, baselinePlugin);
    RegisterGenericParamsFloorBenchmarks(loads, plugin->Exports());
    RegisterGeometryCommandBenchmarks(loads, plugin->Exports(), PLEIADES_HOST_PROGRAM, notes);
    loadable.insert(loadable.end(), loads.begin(), loads.end());
  }
  if (plugin) RegisterProbeBenchmarks(PLEIADES_PLUGIN_PATH, loadable);
  RegisterHeapBenchmarks();
  RegisterScenesPerSecondBenchmarks(baselineProgram);

  // Colours only on a terminal, so that a saved run reads cleanly.
  ClosingTableReporter reporter(isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintClosingTable(std::cout, notes);
  if (plugin) RunGeometryBench(std::cout, plugin->Exports());
  benchmark::Shutdown();
  return 0;
}
