// The DIMAP time text year-month-dayThour:minute:seconds, read with the host's scanner and the
// format "%d-%d-%dT%d:%d:%lf" (what follows the seconds, such as a zone letter, is ignored).
// The import reads sample times strictly; the generic parameters read the reference time
// leniently, as the host's own model does.
#ifndef PLEIADES_CORE_DIMAP_TIME_H
#define PLEIADES_CORE_DIMAP_TIME_H

#include <cstdint>

#include "platform/host_toolkit.h"

namespace pleiades {

// The six fields of a DIMAP time.
struct DimapTime {
  int32_t year, month, day, hour, minute;
  double seconds;
};

// Strict: all six fields, each within the range the 32-bit day arithmetic holds. Throws
// std::runtime_error naming the text when it is null, gives fewer fields or lies out of range.
DimapTime ReadDimapTime(const ZkChar* text);

// Lenient: the fields the text gives; a field it does not give (or a null text) stays 0.
DimapTime ReadDimapTimeLeniently(const ZkChar* text) noexcept;

}  // namespace pleiades

#endif  // PLEIADES_CORE_DIMAP_TIME_H
