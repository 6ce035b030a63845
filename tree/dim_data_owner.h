// The release of a whole DimData tree and its owner, for the plug-in's own C++ code. Not installed:
// a host never releases a tree itself, but through pleiadesFreeSensorMetaData with its handle.
#ifndef PLEIADES_TREE_DIM_DATA_OWNER_H
#define PLEIADES_TREE_DIM_DATA_OWNER_H

#include <memory>

#include "tree/dim_data.h"

namespace pleiades {

// Gives back every block of the tree, the root included. Null and part-built trees are fine.
void ReleaseDimData(DimData* data) noexcept;

struct DimDataRelease {
  void operator()(DimData* data) const noexcept { ReleaseDimData(data); }
};
// Owns a tree until it is handed on: one being built, or one loaded and not yet attached to a handle.
using DimDataOwner = std::unique_ptr<DimData, DimDataRelease>;

}  // namespace pleiades

#endif  // PLEIADES_TREE_DIM_DATA_OWNER_H
