// The two exports that describe the instance: its name and its use of wide text.
#include "plugin/entry_points.h"

namespace {
const ZkChar kInstanceName[] = u"Pleiades";
}

extern "C" void pleiadesQueryDLLInstance(ZkChar** instanceName) {
  if (instanceName != nullptr) *instanceName = zkstr_Duplicate(kInstanceName);
}

extern "C" int32_t pleiadesInstanceSupportsUnicode(void) { return 1; }
