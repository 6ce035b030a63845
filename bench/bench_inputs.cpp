// Preparing the benchmark documents: delivered ones, samples and simulated long scenes.
#include "bench/bench_inputs.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <regex>

#include "bench/subprocess.h"

namespace fs = std::filesystem;

namespace {

// True when a delivered PHR document was cut from a wider swath (Swath_Range/FIRST_COL above 1).
bool IsCroppedScene(const fs::path& document) {
  pugi::xml_document xml;
  // A document that cannot be parsed counts as not cropped, so it still gets a name and stays in
  // the set.
  if (!xml.load_file(document.c_str())) return false;
  const pugi::xpath_node firstCol = xml.select_node("//Swath_Range/FIRST_COL");
  // A missing FIRST_COL gives false, and text that is no number falls back to 1, the first column
  // of an uncut swath.
  return firstCol && firstCol.node().text().as_int(1) > 1;
}

// Short name of a delivered document: its sensor folder, "cropped" for a cut scene, and the last three
// digits of the acquisition time in its file name, which tell the documents of a folder apart
// (DIM_PNEO3_202111071029126_PAN_trimmed.XML -> pneo_126).
std::string DeliveredName(const std::string& sensor, const fs::path& document) {
  // Twelve digits are skipped and the next three captured: 202111071029126 splits into
  // 202111071029 and 126. Static, so the pattern is compiled once.
  static const std::regex acquisitionTime("[0-9]{12}([0-9]{3})");
  std::smatch match;
  const std::string stem = document.stem().string();
  // Without such a run of digits the whole stem serves as the id.
  const std::string id = std::regex_search(stem, match, acquisitionTime) ? match[1].str() : stem;
  return sensor + (IsCroppedScene(document) ? "_cropped_" : "_") + id;
}

// Files of folder whose name passes keep, in name order so that runs list inputs the same way.
template <typename Keep>
std::vector<fs::path> SortedFiles(const fs::path& folder, Keep keep) {
  std::vector<fs::path> files;
  // With an error code, a folder that cannot be opened gives an empty list instead of an
  // exception; Prepare turns that into a note.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && keep(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Lowercase(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative char values, which
  // bytes above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

const BenchInput& BenchInputs::largest() const {
  // Among inputs of equal size the one added first wins.
  return *std::max_element(inputs_.begin(), inputs_.end(),
                           [](const BenchInput& a, const BenchInput& b) { return a.bytes < b.bytes; });
}

// The name becomes the stem of both files, so it must be unique within the set.
void BenchInputs::Add(const std::string& name, const fs::path& source) {
  BenchInput input;
  input.name = name;
  input.document = folder_->Copy(source, name + ".xml");
  input.image = folder_->Write(name + ".tif", "");
  input.bytes = fs::file_size(input.document);
  inputs_.push_back(std::move(input));
}

BenchInputs BenchInputs::Prepare(const InputSources& sources) {
  BenchInputs set;

  for (const std::string sensor : {"phr", "pneo"}) {
    const auto delivered = SortedFiles(sources.realDocuments / sensor, [](const fs::path& file) {
      // DIM_ may stand anywhere in the name but must be upper case; the extension matches in
      // either case.
      return file.filename().string().find("DIM_") != std::string::npos &&
             Lowercase(file.extension().string()) == ".xml";
    });
    if (delivered.empty())
      set.notes_.push_back("no delivered documents in " + (sources.realDocuments / sensor).string());
    for (const fs::path& document : delivered) set.Add(DeliveredName(sensor, document), document);
  }

  // Comparing counts also catches a samples folder whose subfolders hold no .xml file.
  const std::size_t beforeSamples = set.inputs_.size();
  std::vector<fs::path> sampleFolders;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(sources.samples, error)) {
    if (entry.is_directory()) sampleFolders.push_back(entry.path());
  }
  std::sort(sampleFolders.begin(), sampleFolders.end());
  for (const fs::path& folder : sampleFolders) {
    const auto documents = SortedFiles(folder, [](const fs::path& file) { return file.extension() == ".xml"; });
    for (const fs::path& document : documents) {
      std::string name = "sample_" + folder.filename().string();
      // A lone document is named after its folder only; in a folder with several, the stem keeps
      // the names apart.
      if (documents.size() > 1) name += "_" + Lowercase(document.stem().string());
      set.Add(name, document);
    }
  }
  if (set.inputs_.size() == beforeSamples) set.notes_.push_back("no sample scenes in " + sources.samples.string());

  if (sources.simulator.empty()) {
    set.notes_.emplace_back("pleiades-simulate is not built: no simulated long scenes");
    return set;
  }
  for (const int count : sources.quaternionCounts) {
    // The closing table relies on this form: it selects scenes by the sim_q prefix and reads the
    // count from the trailing digits, 1000 from sim_q1000.
    const std::string name = "sim_q" + std::to_string(count);
    // Each count has its own output folder, so the check for exactly one document sees this run's
    // files alone.
    const fs::path out = set.folder_->Path() / ("simulated_" + name);
    fs::create_directories(out);
    const ProcessRun run = RunProcess(
        {sources.simulator, "--sensor", "pneo", "--quaternions", std::to_string(count), "--out", out.string()});
    const auto written = SortedFiles(out, [](const fs::path& file) { return file.extension() == ".xml"; });
    // A failed count is noted and skipped; the remaining counts still run.
    if (run.exitStatus != 0 || written.size() != 1) {
      set.notes_.push_back("pleiades-simulate did not write one document for " + name);
      continue;
    }
    set.Add(name, written.front());
  }
  return set;
}
