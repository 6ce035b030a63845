// The SensorMetaData handle: its release with everything it owns, and an owner for a handle that
// is not yet handed to the host.
#ifndef PLEIADES_PLUGIN_SENSOR_META_DATA_H
#define PLEIADES_PLUGIN_SENSOR_META_DATA_H

#include <memory>

#include "plugin/entry_points.h"

namespace pleiades {

// Gives back supportFileName, imageFileName, the tree and the record; nothing for null.
void ReleaseSensorMetaData(SensorMetaData* metaData) noexcept;

struct SensorMetaDataRelease {
  void operator()(SensorMetaData* metaData) const noexcept { ReleaseSensorMetaData(metaData); }
};

using SensorMetaDataOwner = std::unique_ptr<SensorMetaData, SensorMetaDataRelease>;

}  // namespace pleiades

#endif  // PLEIADES_PLUGIN_SENSOR_META_DATA_H
