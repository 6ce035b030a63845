// Inside the toolkit: writing a coordinate system's name into the engine's fixed-size buffer.
#ifndef PLEIADES_HOST_TOOLKIT_COORD_SYS_NAME_H
#define PLEIADES_HOST_TOOLKIT_COORD_SYS_NAME_H

#include <cstdint>
#include <string_view>

#include "platform/host_toolkit.h"

namespace zktoolkit {

// In: a name, a buffer of ZK_PE_NAME_SIZE characters. Out: the name in buffer, cut where needed
// so that it and its terminator fit, never between the halves of a surrogate pair; the result is
// the number of characters written before the terminator.
int32_t WriteCoordSysName(std::u16string_view name, ZkChar* buffer);

}  // namespace zktoolkit

#endif  // PLEIADES_HOST_TOOLKIT_COORD_SYS_NAME_H
