/*
 * Builds the paths of the real scenes and of the project's samples from two folders fixed when the
 * code is compiled. RealDocuments and RealGcpFile answer a missing folder with an empty result, so
 * that a test can skip, while the sample lookups throw. A sample's document, truth and RPC model
 * are named after its image, so SampleImage decides which files the other three return.
 */
#include "tests/support/document_folders.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

fs::path RealDocumentsFolder() { return PLEIADES_SHARED_DIMAP; }

bool RealDocumentsPresent() {
  // The error_code overload turns an absent folder into false instead of an exception.
  std::error_code ignored;
  return fs::is_directory(RealDocumentsFolder() / "phr", ignored) &&
         fs::is_directory(RealDocumentsFolder() / "pneo", ignored);
}

std::string RealDocumentsMissing() {
  return "the real DIMAP documents are not in " + RealDocumentsFolder().string() +
         " (folders phr/ and pneo/): put the project beside shared/, or set PLEIADES_SHARED_DIMAP in the "
         "environment to that folder and configure again";
}

// Compares path text, so the file need not exist. Both sides are normalised first, or a/./b would
// not match a/b.
bool IsMissingRealDocument(const fs::path& path) {
  if (RealDocumentsPresent()) return false;
  const std::string folder = RealDocumentsFolder().lexically_normal().string();
  const std::string file = path.lexically_normal().string();
  return file.compare(0, folder.size(), folder) == 0;
}

std::vector<fs::path> RealDocuments(std::string_view sensor) {
  std::vector<fs::path> documents;
  if (!RealDocumentsPresent()) return documents;
  for (const fs::directory_entry& entry : fs::directory_iterator(RealDocumentsFolder() / sensor)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("DIM_", 0) == 0 || name.find("_DIM_") != std::string::npos) documents.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the order of the cases the same from run to run.
  std::sort(documents.begin(), documents.end());
  return documents;
}

fs::path RealDocument(std::string_view sensor, std::string_view fileName) {
  return RealDocumentsFolder() / sensor / fileName;
}

fs::path RealGcpFolder() { return (RealDocumentsFolder() / ".." / "gcp").lexically_normal(); }

fs::path RealGcpFile(std::string_view prefix) {
  std::error_code ignored;
  if (!fs::is_directory(RealGcpFolder(), ignored)) return {};
  for (const fs::directory_entry& entry : fs::directory_iterator(RealGcpFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && entry.path().extension() == ".txt") return entry.path();
  }
  return {};
}

fs::path SamplesFolder() { return fs::path(PLEIADES_SOURCE_DIR) / "samples"; }

fs::path SampleImage(std::string_view sensor) {
  // A missing folder makes the iterator throw filesystem_error, which is a std::runtime_error too.
  for (const fs::directory_entry& entry : fs::directory_iterator(SamplesFolder() / sensor)) {
    if (entry.path().extension() == ".tif") return entry.path();
  }
  throw std::runtime_error("no image in samples/" + std::string(sensor));
}

fs::path SampleDocument(std::string_view sensor) { return fs::path(SampleImage(sensor)).replace_extension(".xml"); }

fs::path SampleTruth(std::string_view sensor) {
  // For scene.tif this gives scene_TRUTH.csv: the extension is dropped before the suffix is added.
  fs::path truth = fs::path(SampleImage(sensor)).replace_extension().string() + "_TRUTH.csv";
  if (!fs::exists(truth)) throw std::runtime_error("no truth in samples/" + std::string(sensor));
  return truth;
}

fs::path SampleRpc(std::string_view sensor) {
  const fs::path image = SampleImage(sensor);
  fs::path rpc = image.parent_path() / ("RPC_" + image.stem().string() + ".XML");
  if (!fs::exists(rpc)) throw std::runtime_error("no RPC model in samples/" + std::string(sensor));
  return rpc;
}
