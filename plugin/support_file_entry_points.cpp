// The exports that find and test the support file of an image file.
#include "plugin/entry_points.h"
#include "plugin/report_slot.h"
#include "plugin/support_file.h"

// The directory argument plays no part: the support file lies beside the image.
extern "C" int32_t pleiadesIsFileValid(const ZkChar* imageFileName, const ZkChar* /*directory*/, int32_t* valid) {
  int32_t result = 0;
  try {
    ReportSlot slot(nullptr);
    const ZktxtTextU supportFileName(SupportFileName(imageFileName, slot.Local()));
    if (supportFileName.Get() != nullptr) result = IsSupportFileValid(supportFileName.Get(), slot.Local());
  } catch (...) {
    result = 0;
  }
  if (valid != nullptr) *valid = result;
  return result;
}

extern "C" StringList* pleiadesIdentifySupportFiles(const ZkChar* imageFileName, const ZkChar* /*directory*/,
                                                    int32_t* found, ErrorReport** errOut) {
  ReportSlot slot(errOut);  // no report reaches the host
  StringList* list = nullptr;
  try {
    const ZktxtTextU supportFileName(SupportFileName(imageFileName, slot.Local()));
    if (supportFileName.Get() != nullptr && zkfio_FileExists(supportFileName.Get(), slot.Local()) == 1) {
      list = zkstr_StringListAppend(nullptr, supportFileName.Get(), slot.Local());
    }
  } catch (...) {
    list = nullptr;
  }
  if (found != nullptr) *found = list != nullptr ? 1 : 0;
  return list;
}
