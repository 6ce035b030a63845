// Writing a coordinate system's name into the engine's fixed-size buffer.
#include "host/toolkit/coord_sys_name.h"

#include <algorithm>

namespace zktoolkit {

int32_t WriteCoordSysName(std::u16string_view name, ZkChar* buffer) {
  size_t length = std::min(name.size(), size_t{ZK_PE_NAME_SIZE - 1});
  const bool splitsPair =
      length < name.size() && length > 0 && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF;
  if (splitsPair) --length;
  std::copy_n(name.begin(), length, buffer);
  buffer[length] = 0;
  return static_cast<int32_t>(length);
}

}  // namespace zktoolkit
