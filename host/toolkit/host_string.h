// Inside the toolkit: copying text into a new host-heap string.
#ifndef PLEIADES_HOST_TOOLKIT_HOST_STRING_H
#define PLEIADES_HOST_TOOLKIT_HOST_STRING_H

#include <string_view>

#include "platform/host_toolkit.h"

namespace zktoolkit {

// In: text. Out: a new null-terminated host string holding it, or null when the heap refuses.
ZkChar* NewHostString(std::u16string_view text) noexcept;

}  // namespace zktoolkit

#endif  // PLEIADES_HOST_TOOLKIT_HOST_STRING_H
