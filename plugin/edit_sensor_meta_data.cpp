// The export that shows a handle's support file in the host's text viewer.
#include "plugin/entry_points.h"
#include "plugin/report_slot.h"

extern "C" int32_t pleiadesEditSensorMetaData(SensorMetaData* metaData, int32_t /*intArg*/, ErrorReport** errOut) {
  ReportSlot slot(errOut);  // no report reaches the host
  if (metaData == nullptr || metaData->supportFileName == nullptr) return 0;
  if (zkfio_FileExists(metaData->supportFileName, slot.Local()) != 0) {
    zkqvw_LpView(metaData->supportFileName, 0, slot.Local());
  }
  return 0;
}
