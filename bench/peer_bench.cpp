// What a user would otherwise run: GDAL's XML parse (the one its DIMAP driver pays before it reads a
// value) and a Python script with the standard ElementTree.
#include <benchmark/benchmark.h>
#include <cpl_minixml.h>

#include <charconv>
#include <memory>
#include <sstream>

#include "bench/registration.h"
#include "bench/subprocess.h"

namespace {

struct XmlNodeRelease {
  void operator()(CPLXMLNode* node) const noexcept { CPLDestroyXMLNode(node); }
};

void GdalParse(benchmark::State& state, const BenchInput& input) {
  const std::string path = input.document.string();
  for (auto _ : state) {
    std::unique_ptr<CPLXMLNode, XmlNodeRelease> tree(CPLParseXMLFile(path.c_str()));
    if (!tree) {
      state.SkipWithError("CPLParseXMLFile failed");
      break;
    }
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
}

// Seconds the script reports for its own parse and reading ("seconds S ..."), or a negative value.
double ScriptSeconds(const std::string& output) {
  std::istringstream words(output);
  std::string key;
  std::string value;
  while (words >> key >> value) {
    if (key != "seconds") continue;
    double seconds = -1;
    std::from_chars(value.data(), value.data() + value.size(), seconds);
    return seconds;
  }
  return -1;
}

// Each iteration starts the interpreter on the script, as a user's shell would; the time is the whole
// process, by the wall clock, since the work is not this thread's. The counter in_script_us is what the script measured
// inside itself (no interpreter start).
void PythonElementTree(benchmark::State& state, const BenchInput& input, const std::string& python,
                       const std::string& script) {
  const std::vector<std::string> command{python, script, input.document.string()};
  double inScript = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProcess(command);
    const double seconds = ScriptSeconds(run.out);
    if (run.exitStatus != 0 || seconds < 0) {
      state.SkipWithError("the Python peer failed");
      break;
    }
    inScript += seconds;
  }
  state.counters["in_script_us"] = benchmark::Counter(
      inScript * 1e6 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

}  // namespace

void RegisterPeerBenchmarks(const std::vector<BenchInput>& inputs, const std::string& python,
                            const std::string& peerScript) {
  for (const BenchInput& input : inputs) {
    benchmark::RegisterBenchmark(("BM_GdalParse/" + input.name).c_str(), GdalParse, input);
    benchmark::RegisterBenchmark(("BM_PythonElementTree/" + input.name).c_str(), PythonElementTree, input, python,
                                 peerScript)
        ->UseRealTime();
  }
}
