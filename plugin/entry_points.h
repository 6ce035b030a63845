// The plug-in's C boundary: the handle the host holds between calls and the eight exports. The
// headers are C (C11 and C++17 alike; a C host gets char16_t from <uchar.h> through host_toolkit.h).
//
// A host loads the plug-in with dlopen under its SONAME (PLEIADES_PLUGIN_SONAME, plugin/version.h)
// and finds the exports by name with dlsym; the Pleiades*Fn types below are theirs. Everything the
// plug-in hands over lives on the host heap of the toolkit it is loaded with, and goes back through
// that toolkit: dlsym on the plug-in's handle finds its zkmsc_HeapFree and zkerr_DeleteErrorReportEx.
//
// Text: every name is UTF-16 host text (ZkChar), null-terminated. Report slots: an argument
// `ErrorReport** errOut` may be null; when it is not, *errOut is set to null on entry, and a report
// left there is the caller's, released with zkerr_DeleteErrorReportEx(errOut). A reported failure
// also comes with the report chain the plug-in printed to standard error.
//
// Threads: every export may be called from several threads at once, as long as the DIMAP document
// library the plug-in is linked with may be used from several threads: the plug-in's one document
// factory is process-wide and used without a lock, and is the only state the exports share. The
// stand-in library this project ships (libzkdimap) may be; a host that links another must check.
// What one call hands over (a handle, a record, a list, a report) is the caller's: a handle or a
// record is passed to one call at a time (pleiadesExtractGenericParams may attach a tree to the
// handle it is given and refills the record it is given). No export throws, and none blocks on another.
#ifndef PLEIADES_PLUGIN_ENTRY_POINTS_H
#define PLEIADES_PLUGIN_ENTRY_POINTS_H

#include <stdint.h>

#include "platform/generic_parameters_library.h"
#include "platform/host_toolkit.h"
#include "plugin/version.h"
#include "tree/dim_data.h"

#if defined(__GNUC__)
#define PLEIADES_EXPORT __attribute__((visibility("default")))
#else
#define PLEIADES_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The handle: created by pleiadesExtractSensorMetaData, released only by pleiadesFreeSensorMetaData,
// which gives back everything it holds. The host reads its members and never frees or replaces them.
typedef struct SensorMetaData {
  ZkChar* imageFileName;    // a copy of the image's name the handle was made for
  ZkChar* supportFileName;  // the DIMAP document chosen from the support files, or null
  DimData* dimData;         // the document's metadata tree (tree/dim_data.h); null until a load has succeeded
} SensorMetaData;

// *instanceName (instanceName may be null: nothing is done) receives a new host string "Pleiades",
// the caller's, freed with zkmsc_HeapFree; null when the heap refused it.
PLEIADES_EXPORT void pleiadesQueryDLLInstance(ZkChar** instanceName);

// 1: the plug-in takes and gives UTF-16 text.
PLEIADES_EXPORT int32_t pleiadesInstanceSupportsUnicode(void);

// Whether the image's support file (the image's directory and name with the extension "xml") is a
// Pleiades or Pleiades Neo DIMAP document the plug-in can load: 1 or 0, also stored in *valid (valid
// may be null). imageFileName must not be null. directory may be null and plays no part. Nothing is
// allocated for the caller and nothing is reported.
PLEIADES_EXPORT int32_t pleiadesIsFileValid(const ZkChar* imageFileName, const ZkChar* directory, int32_t* valid);

// The image's support file when it exists (whatever it holds): a new StringList of that one name,
// the caller's: each string, the strings array and the list are freed with zkmsc_HeapFree. Null when
// there is none. *found (found may be null) is 1 or 0 accordingly. imageFileName must not be null;
// directory may be null and plays no part; errOut may be null and never receives a report.
PLEIADES_EXPORT StringList* pleiadesIdentifySupportFiles(const ZkChar* imageFileName, const ZkChar* directory,
                                                         int32_t* found, ErrorReport** errOut);

// A new handle for imageFileName with the metadata tree of the last entry of supportFiles whose
// extension is exactly "xml", released with pleiadesFreeSensorMetaData. supportFiles and
// imageFileName stay the caller's; both must not be null (a null list gives null). Null with no report
// when the list names no such file; null with a report in *errOut ("Failed in loading Pleiades
// metadata.", after the loader's own) when the document cannot be loaded.
PLEIADES_EXPORT SensorMetaData* pleiadesExtractSensorMetaData(const StringList* supportFiles,
                                                              const ZkChar* imageFileName, ErrorReport** errOut);

// The generic pushbroom-model parameters of the handle's scene (platform/generic_parameters_library.h).
// metaData: a handle of pleiadesExtractSensorMetaData; null gives null. Its tree is loaded first when
// it has none, and stays attached to the handle. parameters: null for a new record, or a record of the
// caller's to refill, whose date, lookAngleCoeffs and samples are freed and replaced. intArg is not
// read; *intOut and *doubleOut are set to 0 (either pointer may be null). The result is the caller's:
// record->date, record->lookAngleCoeffs and record->samples, then the record itself, each freed with
// zkmsc_HeapFree; the plug-in never frees a record it returned. On failure the result is parameters as
// passed (null when none was), untouched, with a report in *errOut.
PLEIADES_EXPORT GenericParameters* pleiadesExtractGenericParams(SensorMetaData* metaData, GenericParameters* parameters,
                                                                int32_t intArg, int32_t* intOut, double* doubleOut,
                                                                ErrorReport** errOut);

// Shows the handle's support file in the host toolkit's text viewer when it still exists (metaData may
// be null: nothing is shown). Returns 0; intArg is not read and errOut never receives a report.
PLEIADES_EXPORT int32_t pleiadesEditSensorMetaData(SensorMetaData* metaData, int32_t intArg, ErrorReport** errOut);

// Gives back the handle and everything it holds: its two names and its whole tree. metaData may be
// null; the pointer is invalid afterwards. reserved is not read.
PLEIADES_EXPORT void pleiadesFreeSensorMetaData(SensorMetaData* metaData, void* reserved);

// Function-pointer types of the exports, for a host that resolves them by name.
typedef void (*PleiadesQueryDLLInstanceFn)(ZkChar**);
typedef int32_t (*PleiadesInstanceSupportsUnicodeFn)(void);
typedef int32_t (*PleiadesIsFileValidFn)(const ZkChar*, const ZkChar*, int32_t*);
typedef StringList* (*PleiadesIdentifySupportFilesFn)(const ZkChar*, const ZkChar*, int32_t*, ErrorReport**);
typedef SensorMetaData* (*PleiadesExtractSensorMetaDataFn)(const StringList*, const ZkChar*, ErrorReport**);
typedef GenericParameters* (*PleiadesExtractGenericParamsFn)(SensorMetaData*, GenericParameters*, int32_t, int32_t*,
                                                             double*, ErrorReport**);
typedef int32_t (*PleiadesEditSensorMetaDataFn)(SensorMetaData*, int32_t, ErrorReport**);
typedef void (*PleiadesFreeSensorMetaDataFn)(SensorMetaData*, void*);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLEIADES_PLUGIN_ENTRY_POINTS_H
