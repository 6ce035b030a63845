// The support file of an image: its name and the validity test.
#ifndef PLEIADES_PLUGIN_SUPPORT_FILE_H
#define PLEIADES_PLUGIN_SUPPORT_FILE_H

#include <cstdint>

#include "core/report_slot.h"
#include "platform/host_toolkit.h"

namespace pleiades {

// In: an image file name, a report slot for the toolkit. Out: a new host string, the image's
// directory part (with its separator), its root part and ".xml"; null when a part cannot be had.
// Parts of any length are used whole.
ZkChar* SupportFileName(const ZkChar* imageFileName, ErrorReport** err);

// 1 when supportFileName exists and opens as a Pleiades or Pleiades Neo document, else 0.
// Sets *err (when err is given) to null and never stores a report there; never throws: whatever
// the opening of the document throws makes the result 0 (why: core/report_slot.h).
int32_t IsSupportFileValid(const ZkChar* supportFileName, CallerSlot err) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_PLUGIN_SUPPORT_FILE_H
