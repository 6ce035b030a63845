// zkdimap_wstos and zkdimap_stows: std::wstring (UTF-32 here) to and from host text (UTF-16).
#include <cstring>
#include <new>
#include <string>

#include "host/toolkit/host_extras.h"
#include "platform/dimap_library.h"

// An empty wide string gives an empty host string (a block holding only the terminator), so that
// every field a reader fills is a string the host can print.
ZkChar* zkdimap_wstos(const std::wstring& wide) {
  try {
    const std::u16string units = zktxt::WideToUtf16(wide);
    auto* text = static_cast<ZkChar*>(zkmsc_HeapCalloc(units.size() + 1, sizeof(ZkChar)));
    if (text == nullptr) return nullptr;
    std::memcpy(text, units.data(), units.size() * sizeof(ZkChar));
    return text;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::wstring zkdimap_stows(const ZkChar* text) {
  if (text == nullptr) return std::wstring();
  return zktxt::Utf16ToWide(std::u16string_view(text));
}
