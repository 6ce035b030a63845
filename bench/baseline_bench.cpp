// BM_GenParamsOwn/<input> and BM_GenParamsBaseline/<input>: pleiadesExtractGenericParams on one scene,
// through this build's plug-in and through that of the baseline commit, each in a process of its own
// with its own toolkit (pleiades-genparams-timer), one right after the other. Each iteration starts the
// timer once; its time is the median CPU time of a call that the timer measured.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "bench/registration.h"
#include "bench/subprocess.h"

namespace {

constexpr int kCallsPerProcess = 200;

void GenericParamsInProcess(benchmark::State& state, const std::string& plugin, const BenchInput& input) {
  const std::vector<std::string> command = {PLEIADES_GENPARAMS_TIMER, plugin, input.image.string(),
                                            std::to_string(kCallsPerProcess)};
  for (auto _ : state) {
    const ProcessRun run = RunProcess(command);
    double microseconds = 0;
    const char* end = run.out.data() + run.out.size();
    if (run.exitStatus != 0 || std::from_chars(run.out.data(), end, microseconds).ec != std::errc{}) {
      state.SkipWithError("pleiades-genparams-timer failed");
      return;
    }
    state.SetIterationTime(microseconds * 1e-6);
  }
}

}  // namespace

void RegisterBaselineGenericParamsBenchmarks(const std::vector<BenchInput>& loadable, const std::string& ownPlugin,
                                             const std::string& baselinePlugin) {
  for (const BenchInput& input : loadable) {
    for (const bool baseline : {false, true}) {
      if (baseline && baselinePlugin.empty()) continue;
      const std::string name = (baseline ? "BM_GenParamsBaseline/" : "BM_GenParamsOwn/") + input.name;
      benchmark::RegisterBenchmark(name.c_str(), GenericParamsInProcess, baseline ? baselinePlugin : ownPlugin, input)
          ->Iterations(3)
          ->UseManualTime();
    }
  }
}
