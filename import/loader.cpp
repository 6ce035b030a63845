// Loading a support file into the tree of a handle, with one report for the caller on failure.
#include <stdexcept>
#include <string>

#include "import/loader.h"
#include "plugin/report_slot.h"
#include "plugin/support_file.h"
#include "tree/host_blocks.h"

namespace {

const ZkChar kFunctionName[] = u"LoadDIMDataIntoMetaData";

struct DimDataRelease {
  void operator()(DimData* data) const noexcept { ReleaseDimData(data); }
};
// A tree being built: released with everything hung into it unless handed on.
using DimDataOwner = std::unique_ptr<DimData, DimDataRelease>;

// Opens, reads and attaches; throws on any failure, having released what it took.
void LoadInto(const ZkChar* supportFileName, SensorMetaData& metaData) {
  OpenedDimapDocument opened = OpenDimapDocument(zkdimap_stows(supportFileName));
  if (opened.document == nullptr) throw std::runtime_error("DimapDocument cannot be read");
  DimDataOwner data(NewHostRecord<DimData>());
  ReadDimapDocument(static_cast<const PleiadesDimapDocument&>(*opened.document), *data);
  opened.document.reset();
  metaData.dimData = data.release();
}

// The detailed report of a runtime error, its narrow message widened.
void ReportRuntimeError(ReportSlot& slot, int32_t line, const char* message) noexcept {
  try {
    const std::u16string wide = zktxt::dwiden(message);
    slot.Report(kFunctionName, line, wide.c_str());
  } catch (...) {
    slot.Report(kFunctionName, line, u"Unknown error whilst reading DIMAP Document");
  }
}

}  // namespace

void LoadDIMDataIntoMetaData(const ZkChar* supportFileName, SensorMetaData** metaData, ErrorReport** errOut) noexcept {
  ReportSlot slot(errOut);
  bool failed = false;
  try {
    LoadInto(supportFileName, **metaData);
  } catch (const std::runtime_error& error) {
    failed = true;
    ReportRuntimeError(slot, __LINE__, error.what());
  } catch (...) {
    failed = true;
    slot.Report(kFunctionName, __LINE__, u"Unknown error whilst reading DIMAP Document");
  }
  if (!failed) return;
  // The cause is printed here; the caller gets the single report "Cannot load metadata".
  if (*errOut != nullptr) {
    zkerr_PrintErrorReport(*errOut, 0, 0);
    zkerr_DeleteErrorReportEx(errOut);
  }
  slot.Report(kFunctionName, __LINE__, u"Cannot load metadata");
}
