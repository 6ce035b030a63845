// BM_HostHeapPair/threads:N: one zkmsc_HeapCalloc and the zkmsc_HeapFree of its block, on N threads
// at once, while 10^5 other blocks are live, as while a large scene is loaded. The sizes are those
// the plug-in asks for most: the two interpolation windows and short host strings. Timed by each
// thread's own CPU clock in batches; the counter ns_per_pair is the mean over the threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "bench/registration.h"
#include "bench/thread_cpu_clock.h"
#include "platform/host_toolkit.h"

namespace {

constexpr std::size_t kLiveBlocks = 100000;
constexpr std::size_t kBatch = 4096;
constexpr std::array<std::size_t, 4> kSizes = {448, 320, 40, 96};

// Nanoseconds a pair of each thread of each run, by the number of threads.
std::mutex samplesMutex;
std::map<int, std::vector<double>> samples;

constexpr double kTargetNanoseconds = 25.0;

std::vector<void*>& LiveBlocks() {
  static std::vector<void*> blocks;
  return blocks;
}

void BM_HostHeapPair(benchmark::State& state) {
  // The first thread makes the live blocks before the timed loop, whose start all threads wait for,
  // and gives them back after its end, which all threads reach first.
  if (state.thread_index() == 0) {
    LiveBlocks().reserve(kLiveBlocks);
    for (std::size_t i = 0; i < kLiveBlocks; ++i) LiveBlocks().push_back(zkmsc_HeapCalloc(1, 16 + 16 * (i % 23)));
  }
  double seconds = 0;
  std::size_t pairs = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (std::size_t i = 0; i < kBatch; ++i) {
      void* block = zkmsc_HeapCalloc(1, kSizes[i % kSizes.size()]);
      benchmark::DoNotOptimize(block);
      zkmsc_HeapFree(block);
    }
    seconds += ThreadCpuSeconds() - start;
    pairs += kBatch;
  }
  const double nanoseconds = seconds * 1e9 / static_cast<double>(pairs);
  state.counters["ns_per_pair"] = benchmark::Counter(nanoseconds, benchmark::Counter::kAvgThreads);
  {
    const std::lock_guard lock(samplesMutex);
    samples[state.threads()].push_back(nanoseconds);
  }
  if (state.thread_index() == 0) {
    for (void* block : LiveBlocks()) zkmsc_HeapFree(block);
    LiveBlocks().clear();
  }
}

}  // namespace

void RegisterHeapBenchmarks() {
  for (const int threads : {1, 8}) {
    benchmark::RegisterBenchmark("BM_HostHeapPair", BM_HostHeapPair)->Threads(threads)->Iterations(2000);
  }
}

void PrintHeapPairs(std::ostream& out) {
  const std::lock_guard lock(samplesMutex);
  if (samples.empty()) return;
  out << "\nHost heap: one allocation and its release with 10^5 blocks live (BM_HostHeapPair; CPU time of each "
         "thread, median over threads and runs; target <= "
      << kTargetNanoseconds << " ns)\n";
  for (auto& [threads, values] : samples) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    char line[128];
    std::snprintf(line, sizeof line, "  %d thread%s at once: %.1f ns a pair (%s)\n", threads, threads == 1 ? "" : "s",
                  median, median <= kTargetNanoseconds ? "met" : "missed");
    out << line;
  }
}
