// Loading a DIMAP support file into the metadata tree of a handle.
#ifndef PLEIADES_IMPORT_LOADER_H
#define PLEIADES_IMPORT_LOADER_H

#include "platform/dimap_library.h"
#include "plugin/entry_points.h"
#include "tree/dim_data.h"

// Opens supportFileName as a Pleiades or Pleiades Neo document, reads it into a new tree and
// attaches the tree to (*metaData)->dimData. On any failure the detailed cause is printed, the
// handle keeps a null tree, nothing the load took is kept, and *errOut (required) holds the single
// report "Cannot load metadata". On success *errOut is null.
void LoadDIMDataIntoMetaData(const ZkChar* supportFileName, SensorMetaData** metaData, ErrorReport** errOut) noexcept;

// Reads an open document into a new, zero-filled tree. Throws std::runtime_error on failure,
// leaving what it built in the tree for the caller to release.
void ReadDimapDocument(const PleiadesDimapDocument& document, DimData& data);

#endif  // PLEIADES_IMPORT_LOADER_H
