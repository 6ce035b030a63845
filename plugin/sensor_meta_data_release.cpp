/*
 * Frees a handle's two strings and its tree through the pointers its record holds.
 */
#include "plugin/sensor_meta_data_release.h"

void ReleaseSensorMetaData(SensorMetaData* metaData) noexcept {
  if (metaData == nullptr) return;
  if (metaData->supportFileName != nullptr) zkmsc_HeapFree(metaData->supportFileName);
  if (metaData->imageFileName != nullptr) zkmsc_HeapFree(metaData->imageFileName);
  ReleaseDimData(metaData->dimData);
  // Last, because the lines above still read their pointers from this block.
  zkmsc_HeapFree(metaData);
}
