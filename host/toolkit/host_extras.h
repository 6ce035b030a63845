// Toolkit services the host side uses besides those the plug-in needs: reading a report chain,
// where printed reports go, what the text viewer came to, releasing a string list, text conversions
// between host text, UTF-8 and wchar_t, and file names as host text.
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

// Where zkerr_PrintErrorReport writes: while a sink is set, it hands each line (UTF-8, no newline)
// to the sink instead of writing to standard error; null restores standard error. The host program
// sets one to name the user's files in what the plug-in prints; the tests, to read it.
typedef void (*ZkLineSink)(const char* utf8Line, void* context);
ZK_API void zkerr_SetPrintSink(ZkLineSink sink, void* context);

// What the last zkqvw_LpView call of this thread came to, for the host to tell its user (the plug-in
// releases unread what the viewer leaves in its slot). Out: 1 when it showed its file; 0 when it did
// not (a file it could not open, a pager that could not start or that ended in failure), with a new
// report of why in *err when err is not null, which the caller deletes; -1 when the viewer was not
// called since the last query. The outcome is forgotten.
ZK_API int32_t zkqvw_TakeViewOutcome(ErrorReport** err);

// Gives back a list of zkstr_StringListAppend with every string in it; null is ignored.
ZK_API void zkstr_StringListFree(StringList* list);

// A new host string from UTF-8 (malformed sequences become U+FFFD); null for null.
ZK_API ZkChar* zktxt_FromUtf8(const char* utf8);

#ifdef __cplusplus
}  // extern "C"

#include <optional>
#include <string>
#include <string_view>

namespace zktxt {
// Exact conversions; surrogate pairs are joined and split, malformed input becomes U+FFFD.
ZK_API std::u16string Utf8ToUtf16(std::string_view utf8);
ZK_API std::string Utf16ToUtf8(std::u16string_view utf16);
ZK_API std::wstring Utf16ToWide(std::u16string_view utf16);
ZK_API std::u16string WideToUtf16(std::wstring_view wide);
// UTF-8 of a null-terminated host string; "" for null.
ZK_API std::string ToUtf8(const ZkChar* text);

// File names. A name is bytes, mostly UTF-8 but not always (a folder named in Latin-1, say). As host
// text its UTF-8 sequences are their characters and every other byte B (0x80 to 0xFF) is the lone
// surrogate U+DC00 + B (U+DC80 to U+DCFF), so that narrowing gives back every name byte for byte.
// The text conversions above never make such surrogates: there such bytes become U+FFFD.
ZK_API std::u16string FileNameToHostText(std::string_view name);
// The bytes of the file name in host text, the inverse of FileNameToHostText. Nothing when the text
// holds U+0000 or a lone surrogate outside U+DC80 to U+DCFF: they stand for no byte of a file name,
// and a stand-in (U+FFFD, say) would name another file. Host text made otherwise than by
// FileNameToHostText narrows the same way; escapes that spell a UTF-8 sequence give its bytes.
ZK_API std::optional<std::string> FileNameFromHostText(std::u16string_view text);
}  // namespace zktxt
#endif

#endif  // PLEIADES_HOST_TOOLKIT_HOST_EXTRAS_H
