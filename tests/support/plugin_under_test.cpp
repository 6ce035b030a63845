/*
 * Keeps one loaded plug-in for the whole program and fills handles by hand from the host heap.
 */
#include "tests/support/plugin_under_test.h"

const PluginLibrary& BuildPlugin() {
  static const PluginLibrary plugin(PLEIADES_PLUGIN_PATH);
  return plugin;
}

OwnedMetaData NewBareHandle(PleiadesFreeSensorMetaDataFn release, const std::u16string& image,
                            const std::u16string& supportFile) {
  // The deleter is attached before the names are copied, so a half-filled handle still goes back
  // through release.
  OwnedMetaData handle(static_cast<SensorMetaData*>(zkmsc_HeapCalloc(1, sizeof(SensorMetaData))),
                       MetaDataRelease{release});
  if (handle == nullptr) return handle;
  handle->imageFileName = zkstr_Duplicate(image.c_str());
  handle->supportFileName = zkstr_Duplicate(supportFile.c_str());
  return handle;
}
