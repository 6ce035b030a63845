// The least any reader of a document pays: getting its bytes, and parsing them once with pugixml.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "bench/registration.h"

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

// Parses bytes already in memory: pugixml copies them into its own buffer, as load_file does.
void BareParse(benchmark::State& state, const BenchInput& input) {
  const std::string bytes = ReadWholeFile(input.document);
  for (auto _ : state) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!parsed) {
      state.SkipWithError(parsed.description());
      break;
    }
    benchmark::DoNotOptimize(document.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
}

}  // namespace

void RegisterFloorBenchmarks(const std::vector<BenchInput>& inputs) {
  for (const BenchInput& input : inputs) {
    benchmark::RegisterBenchmark(("BM_ReadFile/" + input.name).c_str(), ReadFile, input)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_BareParse/" + input.name).c_str(), BareParse, input)->UseRealTime();
  }
}
