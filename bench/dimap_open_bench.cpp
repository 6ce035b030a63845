// The DIMAP library on each input: BM_DocumentOpen (DocumentOpenWithType: read, one whole parse, profile
// check, and the document's release; nothing kept from the open before) and BM_RootNode (DimapRootNode::Initialize,
// which reads only as far as the profile). Set beside BM_ReadFile and BM_BareParse of the same bytes.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "bench/nothing_kept.h"
#include "bench/registration.h"
#include "bench/thread_cpu_clock.h"
#include "platform/dimap_library.h"

namespace {

// The input's profile as the plug-in passes it to the factory; empty when the root cannot be read.
std::wstring ProfileOf(const BenchInput& input) {
  try {
    DimapRootNode root;
    root.Initialize(input.document.wstring());
    return root.GetProfileName();
  } catch (const std::runtime_error&) {
    return {};
  }
}

void DocumentOpen(benchmark::State& state, const BenchInput& input) {
  const std::wstring path = input.document.wstring();
  const std::wstring profile = ProfileOf(input);
  DimapDocumentFactory factory;
  const NothingKept nothingKept;
  for (auto _ : state) {
    // A document released keeps its parse for the next open of the same bytes: released untimed, so
    // that every open is a first one and parses.
    zkdimap_test_ReleaseKeptParses();
    try {
      const double start = ThreadCpuSeconds();
      std::unique_ptr<DimapDocument> document(factory.DocumentOpenWithType(path, profile));
      if (!document) {
        state.SkipWithError("not a PHR_SENSOR or PNEO_SENSOR document");
        break;
      }
      benchmark::DoNotOptimize(document.get());
      document.reset();
      state.SetIterationTime(ThreadCpuSeconds() - start);
    } catch (const std::runtime_error& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
}

void RootNode(benchmark::State& state, const BenchInput& input) {
  const std::wstring path = input.document.wstring();
  for (auto _ : state) {
    try {
      DimapRootNode root;
      root.Initialize(path);
      benchmark::DoNotOptimize(root.GetProfileName().size());
    } catch (const std::runtime_error& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
}

}  // namespace

void RegisterDimapBenchmarks(const std::vector<BenchInput>& inputs) {
  for (const BenchInput& input : inputs) {
    benchmark::RegisterBenchmark(("BM_DocumentOpen/" + input.name).c_str(), DocumentOpen, input)->UseManualTime();
    benchmark::RegisterBenchmark(("BM_RootNode/" + input.name).c_str(), RootNode, input)->UseRealTime();
  }
}
