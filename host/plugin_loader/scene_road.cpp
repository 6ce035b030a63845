#include "host/plugin_loader/scene_road.h"

#include <utility>

std::u16string HostTextOf(const std::filesystem::path& path) { return zktxt::Utf8ToUtf16(path.string()); }

SceneRoad RunSceneRoad(const PluginExports& plugin, const std::filesystem::path& image, RoadEnd end) {
  SceneRoad road;
  road.metaData = OwnedMetaData(nullptr, MetaDataRelease{plugin.freeSensorMetaData});

  ZkChar* instance = nullptr;
  plugin.queryDLLInstance(&instance);
  road.instanceName = zktxt::ToUtf8(HostText(instance).get());

  const std::u16string imageName = HostTextOf(image);
  const std::u16string directory = HostTextOf(image.parent_path());
  const ZkChar* directoryArgument = directory.empty() ? nullptr : directory.c_str();
  int32_t valid = 0;
  plugin.isFileValid(imageName.c_str(), directoryArgument, &valid);
  road.valid = valid != 0;

  int32_t found = 0;
  ErrorReport* report = nullptr;
  OwnedStringList supportFiles(plugin.identifySupportFiles(imageName.c_str(), directoryArgument, &found, &report));
  OwnedReport identifyReport(report);
  if (found == 0 || supportFiles == nullptr || supportFiles->count < 1) {
    road.failure = "no support file beside it (the plug-in looks for the image's name with the extension .xml)";
    road.failureReport = std::move(identifyReport);
    return road;
  }
  road.supportFile = zktxt::ToUtf8(supportFiles->strings[supportFiles->count - 1]);

  report = nullptr;
  road.metaData.reset(plugin.extractSensorMetaData(supportFiles.get(), imageName.c_str(), &report));
  road.failureReport.reset(report);
  if (road.metaData == nullptr) {
    road.failure = "the plug-in could not load its metadata";
    return road;
  }
  if (end == RoadEnd::kHandle) return road;

  int32_t intOut = 0;
  double doubleOut = 0.0;
  report = nullptr;
  road.parameters.reset(plugin.extractGenericParams(road.metaData.get(), nullptr, 0, &intOut, &doubleOut, &report));
  road.failureReport.reset(report);
  if (road.parameters == nullptr) road.failure = "the plug-in could not make its generic parameters";
  return road;
}
