// Host strings: copies on the host heap, comparison, length, and the holder that gives one back.
#include "host/toolkit/host_string.h"

#include <algorithm>
#include <string_view>

namespace zktoolkit {

ZkChar* NewHostString(std::u16string_view text) noexcept {
  auto* copy = static_cast<ZkChar*>(zkmsc_HeapCalloc(text.size() + 1, sizeof(ZkChar)));
  if (copy != nullptr) std::copy(text.begin(), text.end(), copy);
  return copy;
}

}  // namespace zktoolkit

namespace {

ZkChar AsciiLower(ZkChar c) { return (c >= u'A' && c <= u'Z') ? static_cast<ZkChar>(c - u'A' + u'a') : c; }

}  // namespace

extern "C" ZkChar* zkstr_Duplicate(const ZkChar* text) {
  return text == nullptr ? nullptr : zktoolkit::NewHostString(text);
}

// Null sorts before every string, as an empty string does not.
extern "C" int32_t zktxt_Text_strcmp(const ZkChar* a, const ZkChar* b) {
  if (a == nullptr || b == nullptr) return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  const int order = std::u16string_view(a).compare(std::u16string_view(b));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

extern "C" int32_t zktxt_Text_strlen(const ZkChar* text) {
  return text == nullptr ? 0 : static_cast<int32_t>(std::u16string_view(text).size());
}

// Compares up to n characters and stops early where both strings end together.
extern "C" int32_t zkstr_Eqnic(const ZkChar* a, const ZkChar* b, int32_t n) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return 0;
    if (a[i] == 0) return 1;
  }
  return 1;
}

ZktxtTextU::~ZktxtTextU() { zkmsc_HeapFree(text_); }
