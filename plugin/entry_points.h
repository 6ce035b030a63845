// The plug-in's C boundary: the handle the host holds between calls and the eight exports.
// All text is UTF-16 host text; every string, list and record handed to the host is on the host heap.
#ifndef PLEIADES_PLUGIN_ENTRY_POINTS_H
#define PLEIADES_PLUGIN_ENTRY_POINTS_H

#include <stdint.h>

#include "platform/generic_parameters_library.h"
#include "platform/host_toolkit.h"
#include "tree/dim_data.h"

#if defined(__GNUC__)
#define PLEIADES_EXPORT __attribute__((visibility("default")))
#else
#define PLEIADES_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The handle: created by pleiadesExtractSensorMetaData, released only by pleiadesFreeSensorMetaData.
typedef struct SensorMetaData {
  ZkChar* imageFileName;
  ZkChar* supportFileName;  // or null
  DimData* dimData;         // null until a load has succeeded
} SensorMetaData;

PLEIADES_EXPORT void pleiadesQueryDLLInstance(ZkChar** instanceName);
PLEIADES_EXPORT int32_t pleiadesInstanceSupportsUnicode(void);
PLEIADES_EXPORT int32_t pleiadesIsFileValid(const ZkChar* imageFileName, const ZkChar* directory, int32_t* valid);
PLEIADES_EXPORT StringList* pleiadesIdentifySupportFiles(const ZkChar* imageFileName, const ZkChar* directory,
                                                         int32_t* found, ErrorReport** errOut);
PLEIADES_EXPORT SensorMetaData* pleiadesExtractSensorMetaData(const StringList* supportFiles,
                                                              const ZkChar* imageFileName, ErrorReport** errOut);
PLEIADES_EXPORT GenericParameters* pleiadesExtractGenericParams(SensorMetaData* metaData, GenericParameters* parameters,
                                                                int32_t intArg, int32_t* intOut, double* doubleOut,
                                                                ErrorReport** errOut);
PLEIADES_EXPORT int32_t pleiadesEditSensorMetaData(SensorMetaData* metaData, int32_t intArg, ErrorReport** errOut);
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
