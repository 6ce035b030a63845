// Exact conversions between UTF-8, UTF-16 and wchar_t. Every ill-formed sequence becomes one
// U+FFFD per maximal ill-formed subpart (the Unicode recommended practice), and no conversion
// reads outside its input. File names alone carry their ill-formed bytes through, as lone
// surrogates, so that they come back byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/toolkit/host_extras.h"
#include "host/toolkit/host_string.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// What DecodeUtf8 gives for an ill-formed subpart: no code point, so that it differs from a U+FFFD
// that the text itself holds.
constexpr char32_t kIllFormed = 0x110000;
// A file name's byte B (0x80 to 0xFF) that is no part of a UTF-8 sequence travels as U+DC00 + B.
constexpr char16_t kByteEscapeFirst = 0xDC80;
constexpr char16_t kByteEscapeLast = 0xDCFF;

char32_t OrReplacement(char32_t c) { return c == kIllFormed ? kReplacement : c; }

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one code point of UTF-8 at text[pos] and advances pos past it. An ill-formed
// sequence gives kIllFormed and advances past its maximal subpart (at least one byte), all of
// whose bytes are 0x80 or above.
// The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int trailing = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kIllFormed;
  }
  for (int i = 0; i < trailing; ++i) {
    if (pos >= text.size()) return kIllFormed;
    const auto next = static_cast<unsigned char>(text[pos]);
    if (next < low || next > high) return kIllFormed;
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (next & 0x3Fu);
    ++pos;
  }
  return c;
}

// Decodes one code point of UTF-16 at text[pos] and advances pos past it; a lone surrogate
// gives U+FFFD and advances by one unit.
char32_t DecodeUtf16(std::u16string_view text, size_t& pos) {
  const char32_t unit = text[pos++];
  if (!IsSurrogate(unit)) return unit;
  if (unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
    const char32_t low = text[pos++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return kReplacement;
}

}  // namespace

namespace zktxt {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) AppendUtf16(out, OrReplacement(DecodeUtf8(utf8, pos)));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t pos = 0; pos < utf16.size();) AppendUtf8(out, DecodeUtf16(utf16, pos));
  return out;
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
  std::wstring out;
  out.reserve(utf16.size());
  if constexpr (sizeof(wchar_t) >= 4) {
    for (size_t pos = 0; pos < utf16.size();) out.push_back(static_cast<wchar_t>(DecodeUtf16(utf16, pos)));
  } else {
    std::u16string clean;
    for (size_t pos = 0; pos < utf16.size();) AppendUtf16(clean, DecodeUtf16(utf16, pos));
    for (char16_t unit : clean) out.push_back(static_cast<wchar_t>(unit));
  }
  return out;
}

std::u16string WideToUtf16(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  if constexpr (sizeof(wchar_t) >= 4) {
    for (wchar_t w : wide) {
      const auto c = static_cast<char32_t>(w);
      AppendUtf16(out, (c > 0x10FFFF || IsSurrogate(c)) ? kReplacement : c);
    }
  } else {
    std::u16string units(wide.begin(), wide.end());
    for (size_t pos = 0; pos < units.size();) AppendUtf16(out, DecodeUtf16(units, pos));
  }
  return out;
}

std::u16string FileNameToHostText(std::string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) {
    const size_t start = pos;
    const char32_t c = DecodeUtf8(name, pos);
    if (c != kIllFormed) {
      AppendUtf16(out, c);
      continue;
    }
    for (size_t i = start; i < pos; ++i)
      out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(name[i])));
  }
  return out;
}

std::optional<std::string> FileNameFromHostText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const char16_t unit = text[pos];
    if (unit == 0) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
        text[pos + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[pos + 1] - 0xDC00));
      ++pos;
    } else if (unit >= kByteEscapeFirst && unit <= kByteEscapeLast) {
      out.push_back(static_cast<char>(unit - 0xDC00));
    } else if (IsSurrogate(unit)) {
      return std::nullopt;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string ToUtf8(const ZkChar* text) {
  return text == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(text));
}

std::u16string dwiden(const std::string& narrow) { return Utf8ToUtf16(narrow); }

}  // namespace zktxt

extern "C" ZkChar* zktxt_FromUtf8(const char* utf8) {
  if (utf8 == nullptr) return nullptr;
  try {
    return zktoolkit::NewHostString(zktxt::Utf8ToUtf16(utf8));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
