/*
 * Takes the plug-in beside the executable if a regular file is there, else the built-in path,
 * returned without checking it.
 */
#include "host/program/default_plugin_path.h"

std::filesystem::path DefaultPluginPath(const std::optional<std::filesystem::path>& executable) {
  if (executable) {
    std::error_code ignored;
    const std::filesystem::path beside = executable->parent_path() / PLEIADES_PLUGIN_FILE_NAME;
    if (std::filesystem::is_regular_file(beside, ignored)) return beside;
  }
  return PLEIADES_BUILD_PLUGIN;
}
