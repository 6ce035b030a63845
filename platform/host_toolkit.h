// What the plug-in needs of the host toolkit: error reports, host text, string lists,
// the file test, the host heap, the projection engine and the text viewer.
//
// Host text is UTF-16 (char16_t), null-terminated and, when it is handed over, allocated on the
// host heap. Every "new" result below is a host-heap block that its receiver gives back with
// zkmsc_HeapFree. A report slot is the address of an ErrorReport pointer and may be null.
#ifndef PLEIADES_PLATFORM_HOST_TOOLKIT_H
#define PLEIADES_PLATFORM_HOST_TOOLKIT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>
#include <string_view>
#else
#include <uchar.h>  // char16_t
#endif

#if defined(__GNUC__)
#define ZK_API __attribute__((visibility("default")))
#else
#define ZK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t ZkChar;

typedef struct ErrorReport ErrorReport;

// The host's list of wide strings. The list and every string in it are host-heap blocks.
typedef struct StringList {
  int32_t count;
  ZkChar** strings;
} StringList;

// Opaque coordinate-system object of the projection engine. The engine owns it; it stays valid
// until the toolkit is unloaded.
typedef struct ZkCoordSys ZkCoordSys;

// ---- Error reports ------------------------------------------------------------------------
// A new report that holds `previous` (it takes ownership of it); name and message are copied.
ZK_API ErrorReport* zkerr_CreateErrorReport(const ZkChar* functionName, int32_t line, int32_t severity,
                                            ErrorReport* previous, const ZkChar* message, void* reserved);
// Prints the report and every report it holds to standard error, one line each, newest first.
ZK_API void zkerr_PrintErrorReport(const ErrorReport* report, int32_t flags, int32_t indent);
// Releases the report in *slot with the whole chain it holds and sets *slot to null.
ZK_API void zkerr_DeleteErrorReportEx(ErrorReport** slot);

// ---- Host text ----------------------------------------------------------------------------
ZK_API ZkChar* zkstr_Duplicate(const ZkChar* text);
// Bounded formatter. Directives: %s (host text), %d, %f, %lf, %g (optional precision, e.g. %.3f), %%.
// With a null buffer the result is a new host string. A non-null buffer must be a host-heap block;
// the result is written into it only when it fits. Any failure (unknown directive, no room, no memory)
// returns null and leaves a report in *err.
ZK_API ZkChar* zkstr_Sprintf(ZkChar* buffer, const ZkChar* format, ErrorReport** err, ...);

// Path parts. Each writes its part into buffer (size characters, terminator included) and returns
// the length of the whole part. When the part does not fit, buffer receives an empty string, a report
// goes to *err, and the result is still the part's full length, so a caller can retry with room.
// GetPathPart keeps the trailing separator; GetRootPart drops directory and extension;
// GetExtPart gives the extension without its dot.
ZK_API int32_t zkstr_GetPathPart(const ZkChar* name, ZkChar* buffer, int32_t size, ErrorReport** err);
ZK_API int32_t zkstr_GetRootPart(const ZkChar* name, ZkChar* buffer, int32_t size, ErrorReport** err);
ZK_API int32_t zkstr_GetExtPart(const ZkChar* name, ZkChar* buffer, int32_t size, ErrorReport** err);

// 1 when text matches pattern ('*' any run, '?' one character), case respected; else 0.
ZK_API int32_t zkstr_WildCompareSensitive(const ZkChar* pattern, const ZkChar* text, int32_t flags);
// Non-zero when the first n characters of a and b match, case ignored (ASCII letters).
ZK_API int32_t zkstr_Eqnic(const ZkChar* a, const ZkChar* b, int32_t n);
// Appends a copy of text to list (a new list when list is null) and returns the list; null on failure.
ZK_API StringList* zkstr_StringListAppend(StringList* list, const ZkChar* text, ErrorReport** err);

ZK_API int32_t zktxt_Text_strcmp(const ZkChar* a, const ZkChar* b);
ZK_API int32_t zktxt_Text_strlen(const ZkChar* text);
// Decimal value of leading blanks, sign and digits; 0 when there are none. Saturates at the int32 range.
ZK_API int32_t zktxt_Text_atoi(const ZkChar* text);
// Reads text by format (%d into int32_t*, %f/%lf into double*, blanks, literal characters) and returns
// the number of fields filled. Numbers are read the same whatever the process locale.
ZK_API int32_t zktxt_Text_sscanf(const ZkChar* text, const ZkChar* format, ...);

// ---- Files --------------------------------------------------------------------------------
// 1 when name is an existing regular file, else 0.
ZK_API int32_t zkfio_FileExists(const ZkChar* name, ErrorReport** err);

// ---- Host heap ----------------------------------------------------------------------------
// A zero-filled block of count * size bytes; null when the product overflows or memory runs out.
// A zero-sized request gives a distinct block of its own.
ZK_API void* zkmsc_HeapCalloc(size_t count, size_t size);
// Gives back a block of zkmsc_HeapCalloc; null is ignored. Any other pointer aborts the process.
ZK_API void zkmsc_HeapFree(void* block);

// ---- Projection engine --------------------------------------------------------------------
ZK_API ZkCoordSys* zkawp_PE_pe_factory_geogcs(int32_t code);
ZK_API ZkCoordSys* zkawp_PE_pe_factory_projcs(int32_t code);
ZK_API int32_t zkawp_PE_pe_geogcs_p(const ZkCoordSys* object);
ZK_API int32_t zkawp_PE_pe_projcs_p(const ZkCoordSys* object);
// Write the name into a buffer of ZK_PE_NAME_SIZE characters (terminator included); the result
// is the number of characters written, or -1 when the object is not of that kind.
#define ZK_PE_NAME_SIZE 80
ZK_API int32_t zkawp_PE_pe_geogcs_name(const ZkCoordSys* object, ZkChar* buffer);
ZK_API int32_t zkawp_PE_pe_projcs_name(const ZkCoordSys* object, ZkChar* buffer);
ZK_API const ZkChar* zkprj_ProjectionNameUnknown(void);

// ---- Text viewer --------------------------------------------------------------------------
// Shows a text file to the user (copied to standard output, or through $PAGER on a terminal).
// Returns 1 when it was shown, else 0 with a report in *err.
ZK_API int32_t zkqvw_LpView(const ZkChar* fileName, int32_t flags, ErrorReport** err);

#ifdef __cplusplus
}  // extern "C"

namespace zktxt {
// UTF-8 to host text. Malformed sequences become U+FFFD.
ZK_API std::u16string dwiden(const std::string& narrow);
}  // namespace zktxt

// Holds one host string for the rest of a call and gives it back to the heap when destroyed.
class ZK_API ZktxtTextU {
 public:
  explicit ZktxtTextU(ZkChar* owned) noexcept : text_(owned) {}
  ~ZktxtTextU();
  ZktxtTextU(const ZktxtTextU&) = delete;
  ZktxtTextU& operator=(const ZktxtTextU&) = delete;
  const ZkChar* Get() const noexcept { return text_; }

 private:
  ZkChar* text_;
};
#endif

#endif  // PLEIADES_PLATFORM_HOST_TOOLKIT_H
