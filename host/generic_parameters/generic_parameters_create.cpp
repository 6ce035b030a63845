// The generic-parameters library: creates the empty record that the plug-in fills.
#include "platform/generic_parameters_library.h"

namespace {
const ZkChar kFunction[] = u"GenericParametersCreate";
const ZkChar kNoMemory[] = u"Not enough memory for a generic parameters record.";
}  // namespace

extern "C" GenericParameters* zkgop_GenericParametersCreate(ErrorReport** err) {
  auto* record = static_cast<GenericParameters*>(zkmsc_HeapCalloc(1, sizeof(GenericParameters)));
  if (record == nullptr && err != nullptr) {
    *err = zkerr_CreateErrorReport(kFunction, __LINE__, 2, *err, kNoMemory, nullptr);
  }
  return record;
}
