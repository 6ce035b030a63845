// zkdimap_wstos and zkdimap_stows: std::wstring (UTF-32 here) to and from host text (UTF-16), and
// the file names the library opens.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "dimap/wide_text.h"
#include "host/toolkit/host_extras.h"
#include "platform/dimap_library.h"

namespace zkdimap {

std::wstring WideFromHostText(std::u16string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  if constexpr (sizeof(wchar_t) >= 4) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      const char32_t unit = text[pos];
      if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
          text[pos + 1] <= 0xDFFF) {
        wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[pos + 1] - 0xDC00)));
        ++pos;
      } else {
        wide.push_back(static_cast<wchar_t>(unit));
      }
    }
  } else {
    wide.assign(text.begin(), text.end());
  }
  return wide;
}

std::string FileNameFromWide(std::wstring_view wide) {
  std::u16string text;
  text.reserve(wide.size());
  bool valid = true;
  for (const wchar_t w : wide) {
    const auto c = static_cast<char32_t>(w);
    if (c > 0x10FFFF) {
      valid = false;
    } else if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));  // a lone surrogate too: narrowing decides what it is
    }
  }
  std::optional<std::string> name;
  if (valid) name = zktxt::FileNameFromHostText(text);
  if (!name) {
    throw std::runtime_error("cannot open DIMAP document " + Utf8FromWide(wide) +
                             ": its name holds a character that stands for no byte of a file name");
  }
  return *name;
}

}  // namespace zkdimap

// An empty wide string gives an empty host string (a block holding only the terminator), so that
// every field a reader fills is a string the host can print.
ZkChar* zkdimap_wstos(const std::wstring& wide) {
  // Text of the Basic Multilingual Plane without surrogates, the usual, is one unit a character.
  const bool oneUnitEach = std::all_of(wide.begin(), wide.end(), [](wchar_t w) {
    const auto c = static_cast<char32_t>(w);
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFF);
  });
  if (oneUnitEach) {
    auto* text = static_cast<ZkChar*>(zkmsc_HeapCalloc(wide.size() + 1, sizeof(ZkChar)));
    if (text == nullptr) return nullptr;
    std::transform(wide.begin(), wide.end(), text, [](wchar_t w) { return static_cast<ZkChar>(w); });
    return text;
  }
  try {
    const std::u16string units = zktxt::WideToUtf16(wide);
    auto* text = static_cast<ZkChar*>(zkmsc_HeapCalloc(units.size() + 1, sizeof(ZkChar)));
    if (text == nullptr) return nullptr;
    std::copy(units.begin(), units.end(), text);
    return text;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::wstring zkdimap_stows(const ZkChar* text) {
  if (text == nullptr) return std::wstring();
  return zkdimap::WideFromHostText(std::u16string_view(text));
}
