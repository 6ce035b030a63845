// Loading a DIMAP support file into a metadata tree.
#ifndef PLEIADES_IMPORT_LOADER_H
#define PLEIADES_IMPORT_LOADER_H

#include "core/report_slot.h"
#include "platform/dimap_library.h"
#include "platform/host_toolkit.h"
#include "tree/dim_data_owner.h"

namespace pleiades {

// Opens supportFileName as a Pleiades or Pleiades Neo document and reads it into a new tree, which
// the caller then owns. On any failure the detailed cause is printed, nothing the load took is
// kept, the result is null and *errOut (required) holds the single report "Cannot load metadata".
// On success *errOut is null. It catches everything the load throws (why: core/report_slot.h).
DimDataOwner LoadDIMDataIntoMetaData(const ZkChar* supportFileName, CallerSlot errOut) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_IMPORT_LOADER_H
