// The three exports that need nothing beyond the host toolkit: the instance name, the use of wide
// text, and the support file shown in the host's text viewer.
#include "core/report_slot.h"
#include "plugin/entry_points.h"

namespace {
const ZkChar kInstanceName[] = u"Pleiades";
}

// These three only call the toolkit's C functions, which do not throw: none goes through the guard
// (core/report_slot.h).
extern "C" void pleiadesQueryDLLInstance(ZkChar** instanceName) {
  if (instanceName != nullptr) *instanceName = zkstr_Duplicate(kInstanceName);
}

extern "C" int32_t pleiadesInstanceSupportsUnicode(void) { return 1; }

// No report reaches the host: what the toolkit leaves in the slot is released with it.
extern "C" int32_t pleiadesEditSensorMetaData(SensorMetaData* metaData, int32_t /*intArg*/, ErrorReport** errOut) {
  pleiades::ReportSlot slot(pleiades::CallerSlot::FromHost(errOut));
  if (metaData == nullptr || metaData->supportFileName == nullptr) return 0;
  if (zkfio_FileExists(metaData->supportFileName, slot.Local()) != 0) {
    zkqvw_LpView(metaData->supportFileName, 0, slot.Local());
  }
  return 0;
}
