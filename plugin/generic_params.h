// The generic parameters of a handle: its tree loaded when it has none, then the assembly.
#ifndef PLEIADES_PLUGIN_GENERIC_PARAMS_H
#define PLEIADES_PLUGIN_GENERIC_PARAMS_H

#include <cstdint>

#include "core/report_slot.h"
#include "platform/generic_parameters_library.h"
#include "plugin/entry_points.h"

namespace pleiades {

// In:  metaData, the handle (its tree is loaded from supportFileName and kept when it has none);
//      parameters, a record to refill, or null for a new one; intArg, not read.
// Out: *intOut = 0 and *doubleOut = 0.0 on every call (when not null); *errOut (when not null)
//      null, or the report of a failed call.
// Result: null when metaData or its supportFileName is null. When the tree cannot be loaded the
//      report "Failed in loading metadata." follows the loader's; when the assembly fails its
//      message is reported; either way the result is parameters as passed, untouched. Otherwise
//      the filled record (see AssembleGenericParameters).
GenericParameters* ExtractGenericParamsFromMetaData(SensorMetaData* metaData, GenericParameters* parameters,
                                                    int32_t intArg, int32_t* intOut, double* doubleOut,
                                                    CallerSlot errOut) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_PLUGIN_GENERIC_PARAMS_H
