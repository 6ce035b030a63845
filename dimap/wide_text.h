// Between the library's wide strings and the UTF-8 of pugixml, host text, and the OS's file names.
#ifndef PLEIADES_DIMAP_WIDE_TEXT_H
#define PLEIADES_DIMAP_WIDE_TEXT_H

#include <string>
#include <string_view>

#include "host/toolkit/host_extras.h"

namespace zkdimap {

// Exact conversions; ill-formed input becomes U+FFFD. ASCII, every character a byte below 0x80, is
// widened byte by byte.
inline std::wstring WideFromUtf8(std::string_view utf8) {
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::wstring(utf8.begin(), utf8.end());
  return zktxt::Utf16ToWide(zktxt::Utf8ToUtf16(utf8));
}
inline std::string Utf8FromWide(std::wstring_view wide) { return zktxt::Utf16ToUtf8(zktxt::WideToUtf16(wide)); }

// Host text as a wide string: surrogate pairs joined, and a lone surrogate kept as a wide character
// of its own value, so that the bytes a file name carries as U+DC80 to U+DCFF reach FileNameFromWide.
std::wstring WideFromHostText(std::u16string_view text);

// The bytes of the file name in wide, as zktxt::FileNameFromHostText gives them for its host text.
// Throws std::runtime_error when it is no file name (a lone surrogate outside U+DC80 to U+DCFF, U+0000,
// or a value beyond U+10FFFF).
std::string FileNameFromWide(std::wstring_view wide);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_WIDE_TEXT_H
