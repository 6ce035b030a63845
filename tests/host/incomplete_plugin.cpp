// A library with only the first two of the plug-in's exports, to show how the host names a missing one.
#include "plugin/entry_points.h"

extern "C" PLEIADES_EXPORT void pleiadesQueryDLLInstance(ZkChar** instanceName) { *instanceName = nullptr; }
extern "C" PLEIADES_EXPORT int32_t pleiadesInstanceSupportsUnicode(void) { return 1; }
