// Release of a SensorMetaData handle with everything it owns.
#ifndef PLEIADES_PLUGIN_SENSOR_META_DATA_RELEASE_H
#define PLEIADES_PLUGIN_SENSOR_META_DATA_RELEASE_H

#include <memory>

#include "plugin/entry_points.h"

// Gives back supportFileName, imageFileName, the tree and the record; nothing for null.
void ReleaseSensorMetaData(SensorMetaData* metaData) noexcept;

struct SensorMetaDataRelease {
  void operator()(SensorMetaData* metaData) const noexcept { ReleaseSensorMetaData(metaData); }
};

// Owns a handle that is not yet handed to the host.
using SensorMetaDataOwner = std::unique_ptr<SensorMetaData, SensorMetaDataRelease>;

#endif  // PLEIADES_PLUGIN_SENSOR_META_DATA_RELEASE_H
