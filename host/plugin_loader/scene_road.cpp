/*
 * Walks one image through the plug-in's exports and wraps each raw result in an owner as soon as
 * the call returns. RunSceneRoad chains the steps: the support-file list feeds the extraction,
 * whose handle feeds the generic parameters. The steps that report errors start from the marker of
 * UntouchedSlot and pass the slot through TakeReport afterwards. A failed step is recorded in the
 * SceneRoad rather than thrown, and FailureReport later picks that step's chain.
 */
#include "host/plugin_loader/scene_road.h"

namespace {

// The value a step leaves in a report slot before the export runs; every export must clear it.
ErrorReport* UntouchedSlot() noexcept {
  // Static storage gives the marker one address for the whole run, distinct from null and from any
  // real report. It is only compared, never read through.
  static char marker;
  return reinterpret_cast<ErrorReport*>(&marker);
}

// In: the slot after the export. Out: the chain it holds, and whether the export cleared the marker.
OwnedReport TakeReport(ErrorReport* slot, bool& cleared) noexcept {
  // Null counts as cleared, meaning no report. The marker must not reach OwnedReport, which would
  // try to free a static byte.
  cleared = slot != UntouchedSlot();
  return OwnedReport(cleared ? slot : nullptr);
}

}  // namespace

std::u16string HostTextOf(const std::filesystem::path& path) { return zktxt::FileNameToHostText(path.native()); }

std::filesystem::path PathOfHostText(const ZkChar* text) {
  if (text == nullptr) return {};
  return std::filesystem::path(zktxt::FileNameFromHostText(text).value_or(""));
}

SceneNames::SceneNames(const std::filesystem::path& imagePath)
    : image(HostTextOf(imagePath)), directory(HostTextOf(imagePath.parent_path())) {}

HostText CallQueryDLLInstance(const PluginExports& plugin) {
  ZkChar* instance = nullptr;
  plugin.queryDLLInstance(&instance);
  return HostText(instance);
}

ValidityAnswer CallIsFileValid(const PluginExports& plugin, const SceneNames& scene) {
  ValidityAnswer answer;
  answer.result = plugin.isFileValid(scene.image.c_str(), scene.Directory(), &answer.valid);
  return answer;
}

const ZkChar* SupportFilesAnswer::SupportFile() const noexcept {
  if (found == 0 || list == nullptr || list->count < 1) return nullptr;
  // The pointer is borrowed from the list and dies with it. With a count of 3 it is strings[2].
  return list->strings[list->count - 1];
}

SupportFilesAnswer CallIdentifySupportFiles(const PluginExports& plugin, const SceneNames& scene) {
  SupportFilesAnswer answer;
  ErrorReport* report = UntouchedSlot();
  answer.list.reset(plugin.identifySupportFiles(scene.image.c_str(), scene.Directory(), &answer.found, &report));
  answer.report = TakeReport(report, answer.reportSlotCleared);
  return answer;
}

ExtractionAnswer CallExtractSensorMetaData(const PluginExports& plugin, const StringList* supportFiles,
                                           const SceneNames& scene) {
  ExtractionAnswer answer;
  ErrorReport* report = UntouchedSlot();
  // A whole owner is assigned, not just reset, because the release function has to travel with the
  // handle; a default OwnedMetaData holds a null one.
  answer.metaData = OwnedMetaData(plugin.extractSensorMetaData(supportFiles, scene.image.c_str(), &report),
                                  MetaDataRelease{plugin.freeSensorMetaData});
  answer.report = TakeReport(report, answer.reportSlotCleared);
  return answer;
}

GenericParametersAnswer CallExtractGenericParams(const PluginExports& plugin, SensorMetaData* handle,
                                                 GenericParameters* record) {
  GenericParametersAnswer answer;
  ErrorReport* report = UntouchedSlot();
  answer.returned = plugin.extractGenericParams(handle, record, 0, &answer.intOut, &answer.doubleOut, &report);
  // A refilled record still belongs to the caller, so owning it here too would free it twice. When
  // both pointers are null, newRecord stays empty.
  if (answer.returned != record) answer.newRecord.reset(answer.returned);
  answer.report = TakeReport(report, answer.reportSlotCleared);
  return answer;
}

const ErrorReport* SceneRoad::FailureReport() const noexcept {
  switch (failed) {
    case RoadStep::kSupportFiles:
      return supportFiles.report.get();
    case RoadStep::kExtraction:
      return extraction.report.get();
    case RoadStep::kGenericParameters:
      return parameters.report.get();
    case RoadStep::kNone:
      break;
  }
  return nullptr;
}

SceneRoad RunSceneRoad(const PluginExports& plugin, const SceneNames& scene, RoadEnd end) {
  SceneRoad road;
  road.validity = CallIsFileValid(plugin, scene);
  road.supportFiles = CallIdentifySupportFiles(plugin, scene);
  if (road.supportFiles.SupportFile() == nullptr) {
    road.failed = RoadStep::kSupportFiles;
    return road;
  }
  road.extraction = CallExtractSensorMetaData(plugin, road.supportFiles.list.get(), scene);
  if (road.extraction.metaData == nullptr) {
    road.failed = RoadStep::kExtraction;
    return road;
  }
  // The parameters keep their presets here and failed stays kNone, so Parameters() is null without
  // a failure.
  if (end == RoadEnd::kHandle) return road;
  road.parameters = CallExtractGenericParams(plugin, road.extraction.metaData.get());
  // No record was passed in, so an empty newRecord can only mean that the export returned null.
  if (road.parameters.newRecord == nullptr) road.failed = RoadStep::kGenericParameters;
  return road;
}
