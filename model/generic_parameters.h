// The host's generic pushbroom-model parameters, filled from the metadata tree of a handle.
#ifndef PLEIADES_MODEL_GENERIC_PARAMETERS_H
#define PLEIADES_MODEL_GENERIC_PARAMETERS_H

#include <cstdint>

#include "platform/generic_parameters_library.h"
#include "plugin/entry_points.h"

// In:  metaData, the handle (its tree is loaded from supportFileName and kept when it has none);
//      parameters, a record to refill, or null for a new one; intArg, not read.
// Out: *intOut = 0 and *doubleOut = 0.0 on every call (when not null); *errOut (when not null)
//      null, or the report of a failed call.
// Result: null when metaData or its supportFileName is null. When the call fails (the tree cannot
//      be loaded, has fewer than four footprint vertices or misses a record the assembly reads, or
//      the host heap refuses a block) the report goes to errOut and the result is parameters as
//      passed, untouched. Otherwise the filled record: the caller's own, its preset fields kept and
//      its previous date, look-angle coefficients and samples given back to the host heap; or a
//      new one from the generic-parameters library, with the presets 5000.0 (×3), 1 and 5.
GenericParameters* ExtractGenericParamsFromMetaData(SensorMetaData* metaData, GenericParameters* parameters,
                                                    int32_t intArg, int32_t* intOut, double* doubleOut,
                                                    ErrorReport** errOut) noexcept;

#endif  // PLEIADES_MODEL_GENERIC_PARAMETERS_H
