// The exports that begin and end the life of a SensorMetaData handle.
#include "plugin/sensor_meta_data.h"

#include "core/host_blocks.h"
#include "import/loader.h"
#include "plugin/export_guard.h"

namespace pleiades {

namespace {

constexpr int32_t kExtensionBufferSize = 256;

// In: the host's support-file list, a report slot for the toolkit. Out: a new copy of the last
// entry whose extension is exactly "xml" (case respected), or null.
ZkChar* ChooseSupportFile(const StringList& supportFiles, ErrorReport** err) {
  HostBlock<ZkChar> extension(static_cast<ZkChar*>(zkmsc_HeapCalloc(kExtensionBufferSize, sizeof(ZkChar))));
  if (!extension) return nullptr;
  const ZkChar* chosen = nullptr;
  for (int32_t i = 0; i < supportFiles.count; ++i) {
    zkstr_GetExtPart(supportFiles.strings[i], extension.get(), kExtensionBufferSize, err);
    if (zkstr_WildCompareSensitive(u"xml", extension.get(), 0) == 1) chosen = supportFiles.strings[i];
  }
  return chosen != nullptr ? zkstr_Duplicate(chosen) : nullptr;
}

// The handle for imageFileName with its tree loaded from its support file, or null with the
// report "Failed in loading Pleiades metadata." in the target when the load fails.
SensorMetaData* ExtractSensorMetaData(const StringList& supportFiles, const ZkChar* imageFileName, ReportSlot& slot) {
  SensorMetaDataOwner metaData(NewHostRecord<SensorMetaData>());
  metaData->imageFileName = zkstr_Duplicate(imageFileName);
  if (metaData->imageFileName == nullptr) return nullptr;  // the heap refused the copy
  metaData->supportFileName = ChooseSupportFile(supportFiles, slot.Local());
  if (metaData->supportFileName == nullptr || metaData->supportFileName[0] == 0) return nullptr;

  // What the toolkit left is not a cause of the load's failure.
  metaData->dimData = LoadDIMDataIntoMetaData(metaData->supportFileName, slot.LocalForCallee()).release();
  if (slot.LocalHoldsReport()) {
    slot.Report(u"ExtractSensorMetaData", __LINE__, u"Failed in loading Pleiades metadata.");
    return nullptr;
  }
  if (metaData->dimData == nullptr) return nullptr;  // no tree, whatever the report said
  return metaData.release();
}

}  // namespace

void ReleaseSensorMetaData(SensorMetaData* metaData) noexcept {
  if (metaData == nullptr) return;
  if (metaData->supportFileName != nullptr) zkmsc_HeapFree(metaData->supportFileName);
  if (metaData->imageFileName != nullptr) zkmsc_HeapFree(metaData->imageFileName);
  ReleaseDimData(metaData->dimData);
  zkmsc_HeapFree(metaData);
}

}  // namespace pleiades

extern "C" SensorMetaData* pleiadesExtractSensorMetaData(const StringList* supportFiles, const ZkChar* imageFileName,
                                                         ErrorReport** errOut) {
  return pleiades::GuardedExport(errOut, nullptr, [&](pleiades::ReportSlot& slot) -> SensorMetaData* {
    if (supportFiles == nullptr) return nullptr;
    return pleiades::ExtractSensorMetaData(*supportFiles, imageFileName, slot);
  });
}

extern "C" void pleiadesFreeSensorMetaData(SensorMetaData* metaData, void* /*reserved*/) {
  pleiades::ReleaseSensorMetaData(metaData);  // noexcept: no guard
}
