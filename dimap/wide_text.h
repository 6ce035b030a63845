// Between the library's wide strings and the UTF-8 of pugixml and of the OS's file names.
#ifndef PLEIADES_DIMAP_WIDE_TEXT_H
#define PLEIADES_DIMAP_WIDE_TEXT_H

#include <string>
#include <string_view>

#include "host/toolkit/host_extras.h"

namespace zkdimap {

// Exact conversions; ill-formed input becomes U+FFFD.
inline std::wstring WideFromUtf8(std::string_view utf8) { return zktxt::Utf16ToWide(zktxt::Utf8ToUtf16(utf8)); }
inline std::string Utf8FromWide(std::wstring_view wide) { return zktxt::Utf16ToUtf8(zktxt::WideToUtf16(wide)); }

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_WIDE_TEXT_H
