// pleiades-host info --json --jobs N on a folder that holds every real Pleiades document many times
// over, each copy in a folder of its own: the whole road of every scene, as a user runs it on a large
// delivery. Timed by the wall clock of the whole process, since the work is spread over threads.
#include "bench/scenes_per_second.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/subprocess.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kCopies = 40;

// The folder of copies, made once for the whole run.
struct CopiesFolder {
  TempFolder folder;
  size_t scenes = 0;
  CopiesFolder() {
    for (int copy = 0; copy < kCopies; ++copy) {
      for (const std::filesystem::path& document : RealDocuments("phr")) {
        folder.Copy(document, "copy_" + std::to_string(copy) + "/" + document.filename().string());
        ++scenes;
      }
    }
  }
};

CopiesFolder& Copies() {
  static CopiesFolder copies;
  return copies;
}

std::map<unsigned, double>& Rates() {  // jobs -> scenes per second
  static std::map<unsigned, double> rates;
  return rates;
}

void BM_ScenesPerSecond(benchmark::State& state, unsigned jobs) {
  const CopiesFolder& copies = Copies();
  const std::vector<std::string> command = {
      PLEIADES_HOST_PROGRAM, "info", "--json", "--jobs", std::to_string(jobs), copies.folder.Path().string()};
  double seconds = 0;
  size_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun result = RunProcess(command);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    if (result.exitStatus != 0) {
      state.SkipWithError("pleiades-host info failed");
      return;
    }
    benchmark::DoNotOptimize(result.out.data());
  }
  const double rate = static_cast<double>(copies.scenes * runs) / seconds;
  state.counters["scenes_per_second"] = rate;
  Rates()[jobs] = rate;
}

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Registered before main runs, like the families that main registers; the names have no input part,
// so the time columns of the closing table leave them out.
const bool kRegistered = [] {
  for (unsigned jobs : {1u, Cores()}) {
    benchmark::RegisterBenchmark(("BM_ScenesPerSecond_jobs_" + std::to_string(jobs)).c_str(), BM_ScenesPerSecond, jobs)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    if (Cores() == 1) break;
  }
  return true;
}();

}  // namespace

void PrintScenesPerSecond(std::ostream& out) {
  if (Rates().empty()) return;
  out << "\nScenes per second (pleiades-host info --json --jobs N on " << Copies().scenes
      << " scenes: the real Pleiades documents " << kCopies << " times over; wall clock)\n";
  const double one = Rates().count(1) != 0 ? Rates().at(1) : 0.0;
  for (const auto& [jobs, rate] : Rates()) {
    char line[160];
    std::snprintf(line, sizeof line, "  %u job%s: %.1f scenes/s", jobs, jobs == 1 ? "" : "s", rate);
    out << line;
    if (jobs != 1 && one > 0) {
      std::snprintf(line, sizeof line, " (%.2f x one job)", rate / one);
      out << line;
    }
    out << '\n';
  }
}
