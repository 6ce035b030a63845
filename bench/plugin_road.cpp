// The road of one scene through the plug-in's exports.
#include "bench/plugin_road.h"

#include "host/plugin_loader/plugin_results.h"
#include "host/toolkit/host_extras.h"

namespace {

// "what failed: newest report / its cause / ..." from a report chain.
std::string Describe(const char* step, const ErrorReport* report) {
  std::string text = step;
  // Follows the chain from the newest report to its first cause; with no report the text is just
  // the step.
  for (; report != nullptr; report = zkerr_ReportPrevious(report)) {
    text += ": " + zktxt::ToUtf8(zkerr_ReportMessage(report));
  }
  return text;
}

}  // namespace

// The empty last component ends the directory with a separator, as in "/data/a/" for
// "/data/a/img.tif".
SceneNames::SceneNames(const std::filesystem::path& imagePath)
    : image(zktxt::Utf8ToUtf16(imagePath.string())),
      directory(zktxt::Utf8ToUtf16((imagePath.parent_path() / "").string())) {}

std::string RunRoad(const PluginExports& plugin, const SceneNames& scene) {
  int32_t valid = 0;
  // The return value decides, not what is written to valid.
  if (plugin.isFileValid(scene.image.c_str(), scene.directory.c_str(), &valid) != 1) return "not a valid support file";

  ErrorReport* report = nullptr;
  int32_t found = 0;
  const OwnedStringList list(
      plugin.identifySupportFiles(scene.image.c_str(), scene.directory.c_str(), &found, &report));
  // Takes the report before the list is checked, so both outcomes leave it with an owner that
  // outlasts Describe.
  const OwnedReport identifyReport(report);
  if (!list) return Describe("no support file", report);

  // Cleared so that a call setting no report cannot pass the previous one to a second owner.
  report = nullptr;
  const OwnedMetaData handle(plugin.extractSensorMetaData(list.get(), scene.image.c_str(), &report),
                             MetaDataRelease{plugin.freeSensorMetaData});
  const OwnedReport extractReport(report);
  if (!handle) return Describe("extraction failed", report);

  report = nullptr;
  int32_t intOut = 0;
  double doubleOut = 0;
  // Declared after handle, so the parameters are destroyed before the metadata they were extracted
  // from.
  const OwnedParameters parameters(plugin.extractGenericParams(handle.get(), nullptr, 0, &intOut, &doubleOut, &report));
  const OwnedReport parametersReport(report);
  if (!parameters) return Describe("generic parameters failed", report);
  return "";
}
