// Fuzz target of the whole road: the input is the support file of an image. Every export a host
// calls runs on it; a broken boundary rule, a block left on the host heap, a crash or a sanitizer
// report is a fault.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/entry_points.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_road.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder scratch;
  static const PluginExports exports{.isFileValid = pleiadesIsFileValid,
                                     .identifySupportFiles = pleiadesIdentifySupportFiles,
                                     .extractSensorMetaData = pleiadesExtractSensorMetaData,
                                     .extractGenericParams = pleiadesExtractGenericParams,
                                     .freeSensorMetaData = pleiadesFreeSensorMetaData};
  scratch.Write("scene.xml", std::string_view(reinterpret_cast<const char*>(data), size));
  const RoadOutcome outcome = RunWholeRoad(exports, (scratch.Path() / "scene.tif").string());
  if (!outcome.violations.empty()) {
    std::fprintf(stderr, "%s", Describe(outcome).c_str());
    std::abort();
  }
  return 0;
}
