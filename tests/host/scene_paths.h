// Where the tests find their scenes: the project's samples and the real documents beside the project.
#ifndef PLEIADES_TESTS_HOST_SCENE_PATHS_H
#define PLEIADES_TESTS_HOST_SCENE_PATHS_H

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The placeholder images of samples/<sensor>/ (phr or pneo), one each.
inline std::filesystem::path SampleImage(const std::string& sensor) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(PLEIADES_SOURCE_DIR) / "samples" / sensor)) {
    if (entry.path().extension() == ".tif") return entry.path();
  }
  return {};
}

inline std::filesystem::path SupportFileOf(const std::filesystem::path& image) {
  return std::filesystem::path(image).replace_extension(".xml");
}

// The real DIMAP documents (DIM_*.XML, also with a prefix before DIM_) of PLEIADES_SHARED_DIMAP/<sensor>,
// sorted.
inline std::vector<std::filesystem::path> RealDocuments(const std::string& sensor) {
  std::vector<std::filesystem::path> documents;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PLEIADES_SHARED_DIMAP) / sensor)) {
    if (entry.path().filename().string().find("DIM_") != std::string::npos) documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  return documents;
}

#endif  // PLEIADES_TESTS_HOST_SCENE_PATHS_H
