// The plug-in as a host sees it: a library loaded with dlopen and its eight exports found by name.
// Shared by the host program, the benchmarks and the tests that load the plug-in.
#ifndef PLEIADES_HOST_PLUGIN_LOADER_PLUGIN_LIBRARY_H
#define PLEIADES_HOST_PLUGIN_LOADER_PLUGIN_LIBRARY_H

#include <filesystem>

#include "plugin/entry_points.h"

struct PluginExports {
  PleiadesQueryDLLInstanceFn queryDLLInstance = nullptr;
  PleiadesInstanceSupportsUnicodeFn instanceSupportsUnicode = nullptr;
  PleiadesIsFileValidFn isFileValid = nullptr;
  PleiadesIdentifySupportFilesFn identifySupportFiles = nullptr;
  PleiadesExtractSensorMetaDataFn extractSensorMetaData = nullptr;
  PleiadesExtractGenericParamsFn extractGenericParams = nullptr;
  PleiadesEditSensorMetaDataFn editSensorMetaData = nullptr;
  PleiadesFreeSensorMetaDataFn freeSensorMetaData = nullptr;
};

class PluginLibrary {
 public:
  // Loads the library at path and resolves all eight exports. Throws std::runtime_error with what
  // dlopen said, or with the name of the first export the library lacks.
  explicit PluginLibrary(const std::filesystem::path& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const PluginExports& Exports() const noexcept { return exports_; }

 private:
  std::filesystem::path path_;
  void* handle_ = nullptr;
  PluginExports exports_;
};

#endif  // PLEIADES_HOST_PLUGIN_LOADER_PLUGIN_LIBRARY_H
