// What the model tests hold as the host does: a handle before its first load, and the records the
// assembly hands over (given back with ReleaseGenericParameters, as the host gives them back).
#ifndef PLEIADES_TESTS_MODEL_HOST_RECORDS_H
#define PLEIADES_TESTS_MODEL_HOST_RECORDS_H

#include <filesystem>

#include "host/plugin_loader/plugin_results.h"
#include "host/plugin_loader/scene_road.h"
#include "plugin/entry_points.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/temp_folder.h"

// A handle on the host heap with the image and support-file names and no tree yet, released with
// everything below it by pleiadesFreeSensorMetaData.
class UnloadedHandle {
 public:
  UnloadedHandle(const std::filesystem::path& image, const std::filesystem::path& supportFile)
      : handle_(NewBareHandle(pleiadesFreeSensorMetaData, HostTextOf(image), HostTextOf(supportFile))) {}
  SensorMetaData* Get() const { return handle_.get(); }

 private:
  OwnedMetaData handle_;
};

#endif  // PLEIADES_TESTS_MODEL_HOST_RECORDS_H
