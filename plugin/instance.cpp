// The three exports that need nothing beyond the host toolkit: the instance name, the use of wide
// text, and the support file shown in the host's text viewer.
#include "plugin/entry_points.h"
#include "plugin/export_guard.h"

namespace {
const ZkChar kInstanceName[] = u"Pleiades";
}

extern "C" void pleiadesQueryDLLInstance(ZkChar** instanceName) {
  pleiades::GuardedExport(nullptr, [&](pleiades::ReportSlot&) {
    if (instanceName != nullptr) *instanceName = zkstr_Duplicate(kInstanceName);
  });
}

extern "C" int32_t pleiadesInstanceSupportsUnicode(void) {
  return pleiades::GuardedExport(nullptr, 1, [](pleiades::ReportSlot&) { return 1; });
}

// No report reaches the host: what the toolkit leaves in the slot is released with it.
extern "C" int32_t pleiadesEditSensorMetaData(SensorMetaData* metaData, int32_t /*intArg*/, ErrorReport** errOut) {
  return pleiades::GuardedExport(errOut, 0, [&](pleiades::ReportSlot& slot) {
    if (metaData == nullptr || metaData->supportFileName == nullptr) return 0;
    if (zkfio_FileExists(metaData->supportFileName, slot.Local()) != 0) {
      zkqvw_LpView(metaData->supportFileName, 0, slot.Local());
    }
    return 0;
  });
}
