// The documents every benchmark runs on. They are prepared once at start in a private temporary
// folder, each as <name>.xml beside an empty <name>.tif, which is how the plug-in finds a support
// file; the folder is removed when the set is destroyed.
#ifndef PLEIADES_BENCH_BENCH_INPUTS_H
#define PLEIADES_BENCH_BENCH_INPUTS_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

struct BenchInput {
  std::string name;                // the <input> of every BM_<Kind>/<input>
  std::filesystem::path document;  // <folder>/<name>.xml
  std::filesystem::path image;     // <folder>/<name>.tif, empty
  std::uintmax_t bytes = 0;        // size of the document
};

struct InputSources {
  std::filesystem::path realDocuments;  // folder with phr/ and pneo/ of delivered documents
  std::filesystem::path samples;        // the project's samples/ folder
  std::string simulator;                // path of pleiades-simulate, empty when it is not built
  std::vector<int> quaternionCounts;    // lengths of the simulated quaternion lists
};

class BenchInputs {
 public:
  // Copies the delivered DIMAP documents (files named *DIM_*.XML below phr/ and pneo/), the samples
  // (samples/*/*.xml) and one simulated scene per quaternion count into a new temporary folder.
  // A source that is missing is skipped; what was skipped and why is added to notes().
  static BenchInputs Prepare(const InputSources& sources);

  BenchInputs(BenchInputs&&) noexcept = default;
  BenchInputs& operator=(BenchInputs&&) = delete;
  BenchInputs(const BenchInputs&) = delete;
  BenchInputs& operator=(const BenchInputs&) = delete;
  ~BenchInputs() = default;

  const std::vector<BenchInput>& all() const noexcept { return inputs_; }
  const std::vector<std::string>& notes() const noexcept { return notes_; }
  // The input with the most bytes; the set must not be empty.
  const BenchInput& largest() const;

 private:
  BenchInputs() : folder_(std::make_unique<TempFolder>()) {}
  void Add(const std::string& name, const std::filesystem::path& source);

  std::unique_ptr<TempFolder> folder_;  // removed with everything in it when the set goes
  std::vector<BenchInput> inputs_;
  std::vector<std::string> notes_;
};

#endif  // PLEIADES_BENCH_BENCH_INPUTS_H
