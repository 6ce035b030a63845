// The whole road of one scene through the exports of the plug-in loaded as a host loads it.
#ifndef PLEIADES_BENCH_PLUGIN_ROAD_H
#define PLEIADES_BENCH_PLUGIN_ROAD_H

#include <filesystem>
#include <string>

#include "host/plugin_loader/plugin_library.h"

// An image's path and directory as host text, the way the host passes them to the plug-in.
struct SceneNames {
  explicit SceneNames(const std::filesystem::path& image);
  std::u16string image;
  std::u16string directory;
};

// The whole road of one scene: validity, support files, extraction, generic parameters, and the
// release of everything the host received. Returns "" when every step succeeded, else what failed
// (with the report chain the plug-in handed back).
std::string RunRoad(const PluginExports& plugin, const SceneNames& scene);

#endif  // PLEIADES_BENCH_PLUGIN_ROAD_H
