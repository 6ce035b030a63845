// The least any reader of a document pays: getting its bytes, and parsing them once with pugixml.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

// What pugixml allocates for its nodes while a bare parse is measured, kept for the next parse instead of
// going back to the C library. Freed memory that the C library gives back to the system costs a page
// fault per page when the next parse takes it again (some 13,000 a parse of the largest input), which
// says nothing about parsing; this way every parse but the first finds its memory in place, as a
// reader that parses one document after another does. pugixml gives no size when it frees: each block
// carries its own.
class WarmParseMemory {
 public:
  WarmParseMemory()
      : allocate_(pugi::get_memory_allocation_function()), deallocate_(pugi::get_memory_deallocation_function()) {
    pugi::set_memory_management_functions(Allocate, Deallocate);
  }
  ~WarmParseMemory() {
    pugi::set_memory_management_functions(allocate_, deallocate_);
    for (auto& [size, blocks] : Free()) {
      for (void* block : blocks) std::free(static_cast<char*>(block) - kHeader);
    }
    Free().clear();
  }
  WarmParseMemory(const WarmParseMemory&) = delete;
  WarmParseMemory& operator=(const WarmParseMemory&) = delete;

 private:
  static constexpr std::size_t kHeader = 16;  // keeps the block as aligned as malloc's
  static std::map<std::size_t, std::vector<void*>>& Free() {
    static std::map<std::size_t, std::vector<void*>> free;
    return free;
  }
  static void* Allocate(std::size_t size) {
    std::vector<void*>& blocks = Free()[size];
    if (!blocks.empty()) {
      void* block = blocks.back();
      blocks.pop_back();
      return block;
    }
    auto* raw = static_cast<char*>(std::malloc(size + kHeader));
    if (raw == nullptr) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + kHeader;
  }
  static void Deallocate(void* block) {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<char*>(block) - kHeader, sizeof size);
    Free()[size].push_back(block);
  }
  pugi::allocation_function allocate_;
  pugi::deallocation_function deallocate_;
};

// One parse of bytes already in memory, the way our DIMAP library parses: pugixml in place, in a
// private copy of the bytes made outside the timing, with the document's release timed with it.
// Small documents are parsed in batches of copies, so that reading the clock stays out of the result.
// The parser's memory stays warm between parses (WarmParseMemory).
void BareParse(benchmark::State& state, const BenchInput& input) {
  const std::string bytes = ReadWholeFile(input.document);
  const std::size_t batch = TimedBatchSize(input.bytes);
  std::vector<std::string> copies(batch);
  const WarmParseMemory warm;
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
