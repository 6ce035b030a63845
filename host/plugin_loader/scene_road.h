// The road of one image through the plug-in's exports, as the host application walks it, in steps.
// Each step calls one export and hands back what it returned, as it returned it, with the report
// chain it handed over. The out-values a step passes are preset to values the export must
// overwrite (the report slot to a marker, *valid, *found, *intOut and *doubleOut to -1), so that a
// caller can tell what the export set; a marker left in the report slot is never handed back.
// RunSceneRoad takes the steps in the host's order for the host program and the benchmarks; the
// tests' whole-road checker takes the same steps and holds each answer to the rules of the boundary.
#ifndef PLEIADES_HOST_PLUGIN_LOADER_SCENE_ROAD_H
#define PLEIADES_HOST_PLUGIN_LOADER_SCENE_ROAD_H

#include <filesystem>
#include <string>

#include "host/plugin_loader/plugin_library.h"
#include "host/plugin_loader/plugin_results.h"

// The host text of a path, and the path of host text: every conversion between file names and host
// text on the host side goes through these two, so that names the plug-in hands back name the same
// files. A name's bytes are read as UTF-8, a byte that is not UTF-8 carried as a lone surrogate
// (U+DC80 to U+DCFF) and restored on the way back, so that every name survives the round trip.
std::u16string HostTextOf(const std::filesystem::path& path);
// In: host text (null gives an empty path).
std::filesystem::path PathOfHostText(const ZkChar* text);

// An image's names as the host hands them to the plug-in, converted once.
struct SceneNames {
  explicit SceneNames(const std::filesystem::path& imagePath);
  std::u16string image;      // the image path
  std::u16string directory;  // its folder; empty when the path names none
  // The folder argument of the validity test and the support-file lookup: null when there is none.
  const ZkChar* Directory() const noexcept { return directory.empty() ? nullptr : directory.c_str(); }
};

// pleiadesQueryDLLInstance: the instance name, on the host heap.
HostText CallQueryDLLInstance(const PluginExports& plugin);

// pleiadesIsFileValid.
struct ValidityAnswer {
  int32_t result = 0;  // what it returned
  int32_t valid = -1;  // what it left in *valid
  // Both the result and *valid say yes.
  bool Valid() const noexcept { return result == 1 && valid == 1; }
};
ValidityAnswer CallIsFileValid(const PluginExports& plugin, const SceneNames& scene);

// pleiadesIdentifySupportFiles.
struct SupportFilesAnswer {
  OwnedStringList list;
  int32_t found = -1;             // what it left in *found
  OwnedReport report;             // the chain it handed over, if any
  bool reportSlotCleared = true;  // false: it left the marker in the report slot
  // The support file the host takes: the last entry of the list; null when none was found.
  const ZkChar* SupportFile() const noexcept;
};
SupportFilesAnswer CallIdentifySupportFiles(const PluginExports& plugin, const SceneNames& scene);

// pleiadesExtractSensorMetaData on a support-file list (the host passes the one it was given).
struct ExtractionAnswer {
  OwnedMetaData metaData;  // the handle, released through the plug-in; null when extraction failed
  OwnedReport report;
  bool reportSlotCleared = true;
};
ExtractionAnswer CallExtractSensorMetaData(const PluginExports& plugin, const StringList* supportFiles,
                                           const SceneNames& scene);

// pleiadesExtractGenericParams on a handle: a new record when record is null, else a refill of record.
struct GenericParametersAnswer {
  GenericParameters* returned = nullptr;  // what it returned
  OwnedParameters newRecord;              // returned, when that is not the record passed in: the caller's
  int32_t intOut = -1;                    // what it left in *intOut
  double doubleOut = -1.0;                // ... and in *doubleOut
  OwnedReport report;
  bool reportSlotCleared = true;
};
GenericParametersAnswer CallExtractGenericParams(const PluginExports& plugin, SensorMetaData* handle,
                                                 GenericParameters* record = nullptr);

// How far RunSceneRoad goes: to the handle, or on to the generic parameters of a new record.
enum class RoadEnd { kHandle, kGenericParameters };

// The step at which a road stopped.
enum class RoadStep { kNone, kSupportFiles, kExtraction, kGenericParameters };

struct SceneRoad {
  ValidityAnswer validity;
  SupportFilesAnswer supportFiles;
  ExtractionAnswer extraction;
  GenericParametersAnswer parameters;
  RoadStep failed = RoadStep::kNone;  // the step that failed; kNone when the road got to its end

  SensorMetaData* MetaData() const noexcept { return extraction.metaData.get(); }
  GenericParameters* Parameters() const noexcept { return parameters.newRecord.get(); }
  // The report chain the export of the failed step handed back; null when none did.
  const ErrorReport* FailureReport() const noexcept;
};

// In: the plug-in's exports, the image's names, how far to go. Out: validity, support files,
// extraction and generic parameters, up to the first of the last three that failed. The validity
// test does not stop the road: the host goes on to the support files whatever it answered. The
// plug-in must stay loaded while the result lives; the result gives back all it holds.
SceneRoad RunSceneRoad(const PluginExports& plugin, const SceneNames& scene, RoadEnd end);

#endif  // PLEIADES_HOST_PLUGIN_LOADER_SCENE_ROAD_H
