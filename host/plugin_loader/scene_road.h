// The road of one image through the plug-in's exports, as the host application walks it:
// instance name, validity, support files, extraction of the handle, generic parameters.
#ifndef PLEIADES_HOST_PLUGIN_LOADER_SCENE_ROAD_H
#define PLEIADES_HOST_PLUGIN_LOADER_SCENE_ROAD_H

#include <filesystem>
#include <string>

#include "host/plugin_loader/plugin_library.h"
#include "host/plugin_loader/plugin_results.h"

struct SceneRoad {
  std::string instanceName;
  bool valid = false;          // what pleiadesIsFileValid answered
  std::string supportFile;     // as the plug-in names it (UTF-8); empty when it found none
  OwnedMetaData metaData;      // null when extraction failed
  OwnedParameters parameters;  // null when not asked for or when the step failed
  std::string failure;         // what went wrong, in the host's words; empty on success
  OwnedReport failureReport;   // the report chain the failing export handed back, if any
};

enum class RoadEnd { kHandle, kGenericParameters };

// In: the plug-in's exports, the image name to give it, and how far to go. Out: every result up to
// the first step that failed (with failure set). The plug-in must stay loaded while the result lives.
SceneRoad RunSceneRoad(const PluginExports& plugin, const std::filesystem::path& image, RoadEnd end);

// The host text of a path (its bytes read as UTF-8).
std::u16string HostTextOf(const std::filesystem::path& path);

#endif  // PLEIADES_HOST_PLUGIN_LOADER_SCENE_ROAD_H
