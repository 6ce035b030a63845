// Inside the toolkit: how a toolkit function leaves a failure report in its caller's slot.
#ifndef PLEIADES_HOST_TOOLKIT_TOOLKIT_REPORT_H
#define PLEIADES_HOST_TOOLKIT_TOOLKIT_REPORT_H

#include <cstdint>

#include "platform/host_toolkit.h"

namespace zktoolkit {

// In: the caller's slot (may be null), the reporting function and line, a message.
// Out: *err holds a new severity-2 report whose cause is what *err held before.
void Report(ErrorReport** err, const ZkChar* function, int32_t line, const ZkChar* message) noexcept;

}  // namespace zktoolkit

#endif  // PLEIADES_HOST_TOOLKIT_TOOLKIT_REPORT_H
