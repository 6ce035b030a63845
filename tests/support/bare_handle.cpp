/*
 * Gives the block to its owner before either name is duplicated, so that release covers the names
 * too, and returns early without a block.
 */
#include "tests/support/bare_handle.h"

OwnedMetaData NewBareHandle(PleiadesFreeSensorMetaDataFn release, const std::u16string& image,
                            const std::u16string& supportFile) {
  OwnedMetaData handle(static_cast<SensorMetaData*>(zkmsc_HeapCalloc(1, sizeof(SensorMetaData))),
                       MetaDataRelease{release});
  if (handle == nullptr) return handle;
  handle->imageFileName = zkstr_Duplicate(image.c_str());
  handle->supportFileName = zkstr_Duplicate(supportFile.c_str());
  return handle;
}
