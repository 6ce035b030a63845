// The host's generic pushbroom-model parameters, filled from a loaded metadata tree.
#ifndef PLEIADES_MODEL_GENERIC_PARAMETERS_H
#define PLEIADES_MODEL_GENERIC_PARAMETERS_H

#include "platform/generic_parameters_library.h"
#include "platform/host_toolkit.h"
#include "tree/dim_data.h"

namespace pleiades {

// What the assembly gives back: the filled record, or why there is none.
struct GenericParametersResult {
  GenericParameters* record;  // the passed record or a new one; null when failure is set
  const ZkChar* failure;      // null on success; else the message for the caller's report
};

// In:  data, a loaded tree; parameters, a record to refill, or null for a new one; toolkitSlot, the
//      report slot given to the toolkit and to the generic-parameters library.
// Result: the filled record: the caller's own, its preset fields kept and its previous date,
//      look-angle coefficients and samples given back to the host heap; or a new one from the
//      generic-parameters library, with the presets 5000.0 (×3), 1 and 5. It fails (the tree has
//      fewer than four footprint vertices or no ephemeris points, or misses a record the assembly
//      reads, or the host heap refuses a block) with a null record and the message, leaving a passed
//      record untouched and keeping nothing.
GenericParametersResult AssembleGenericParameters(const DimData& data, GenericParameters* parameters,
                                                  ErrorReport** toolkitSlot) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_MODEL_GENERIC_PARAMETERS_H
