// The plug-in as a host sees it: loaded with dlopen, its exports resolved by name, and the whole road
// of one scene through them.
#ifndef PLEIADES_BENCH_PLUGIN_LIBRARY_H
#define PLEIADES_BENCH_PLUGIN_LIBRARY_H

#include <filesystem>
#include <string>

#include "plugin/entry_points.h"

class PluginLibrary {
 public:
  // Loads the plug-in at path and resolves the exports the road uses; throws std::runtime_error saying
  // what dlopen said or which export is missing.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  PleiadesIsFileValidFn isFileValid = nullptr;
  PleiadesIdentifySupportFilesFn identifySupportFiles = nullptr;
  PleiadesExtractSensorMetaDataFn extractSensorMetaData = nullptr;
  PleiadesExtractGenericParamsFn extractGenericParams = nullptr;
  PleiadesFreeSensorMetaDataFn freeSensorMetaData = nullptr;

 private:
  void* library_ = nullptr;
};

// An image's path and directory as host text, the way the host passes them to the plug-in.
struct SceneNames {
  explicit SceneNames(const std::filesystem::path& image);
  std::u16string image;
  std::u16string directory;
};

// Gives back a record of pleiadesExtractGenericParams with the date and the arrays it holds, as the
// host does when it is done with it; null is ignored.
void ReleaseGenericParameters(GenericParameters* parameters) noexcept;

// The whole road of one scene: validity, support files, extraction, generic parameters, and the
// release of everything the host received. Returns "" when every step succeeded, else what failed
// (with the report chain the plug-in handed back).
std::string RunRoad(const PluginLibrary& plugin, const SceneNames& scene);

#endif  // PLEIADES_BENCH_PLUGIN_LIBRARY_H
