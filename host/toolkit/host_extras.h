// Toolkit services the host side uses besides those the plug-in needs: reading a report chain,
// releasing a string list, and text conversions between host text, UTF-8 and wchar_t.
#ifndef PLEIADES_HOST_TOOLKIT_HOST_EXTRAS_H
#define PLEIADES_HOST_TOOLKIT_HOST_EXTRAS_H

#include "platform/host_toolkit.h"

#ifdef __cplusplus
extern "C" {
#endif

// Report chain: each report holds the one it follows (its cause), or null.
ZK_API const ZkChar* zkerr_ReportFunction(const ErrorReport* report);
ZK_API int32_t zkerr_ReportLine(const ErrorReport* report);
ZK_API int32_t zkerr_ReportSeverity(const ErrorReport* report);
ZK_API const ZkChar* zkerr_ReportMessage(const ErrorReport* report);
ZK_API const ErrorReport* zkerr_ReportPrevious(const ErrorReport* report);

// Gives back a list of zkstr_StringListAppend with every string in it; null is ignored.
ZK_API void zkstr_StringListFree(StringList* list);

// A new host string from UTF-8 (malformed sequences become U+FFFD); null for null.
ZK_API ZkChar* zktxt_FromUtf8(const char* utf8);

#ifdef __cplusplus
}  // extern "C"

namespace zktxt {
// Exact conversions; surrogate pairs are joined and split, malformed input becomes U+FFFD.
ZK_API std::u16string Utf8ToUtf16(std::string_view utf8);
ZK_API std::string Utf16ToUtf8(std::u16string_view utf16);
ZK_API std::wstring Utf16ToWide(std::u16string_view utf16);
ZK_API std::u16string WideToUtf16(std::wstring_view wide);
// UTF-8 of a null-terminated host string; "" for null.
ZK_API std::string ToUtf8(const ZkChar* text);
}  // namespace zktxt
#endif

#endif  // PLEIADES_HOST_TOOLKIT_HOST_EXTRAS_H
