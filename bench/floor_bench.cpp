// The least any reader of a document pays: getting its bytes, and parsing them once with pugixml.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <fstream>
#include <vector>

#include "bench/registration.h"
#include "bench/thread_cpu_clock.h"

namespace {

// The whole file as bytes, read the plain way a library would read it.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void ReadFile(benchmark::State& state, const BenchInput& input) {
  for (auto _ : state) {
    std::string bytes = ReadWholeFile(input.document);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
}

// One parse of bytes already in memory, the way our DIMAP library parses: pugixml in place, in a
// private copy of the bytes made outside the timing, with the document's release timed with it.
// Small documents are parsed in batches of copies, so that reading the clock stays out of the result.
void BareParse(benchmark::State& state, const BenchInput& input) {
  const std::string bytes = ReadWholeFile(input.document);
  const std::size_t batch = TimedBatchSize(input.bytes);
  std::vector<std::string> copies(batch);
  for (auto _ : state) {
    for (std::string& copy : copies) copy = bytes;
    const double start = ThreadCpuSeconds();
    for (std::string& copy : copies) {
      pugi::xml_document document;
      const pugi::xml_parse_result parsed = document.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default);
      if (!parsed) {
        state.SkipWithError(parsed.description());
        return;
      }
      benchmark::DoNotOptimize(document.first_child());
    }
    state.SetIterationTime((ThreadCpuSeconds() - start) / static_cast<double>(batch));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
}

}  // namespace

void RegisterFloorBenchmarks(const std::vector<BenchInput>& inputs) {
  for (const BenchInput& input : inputs) {
    benchmark::RegisterBenchmark(("BM_ReadFile/" + input.name).c_str(), ReadFile, input);
    benchmark::RegisterBenchmark(("BM_BareParse/" + input.name).c_str(), BareParse, input)->UseManualTime();
  }
}
