// Where the host program finds the plug-in when the user names none.
#ifndef PLEIADES_HOST_PROGRAM_DEFAULT_PLUGIN_PATH_H
#define PLEIADES_HOST_PROGRAM_DEFAULT_PLUGIN_PATH_H

#include <filesystem>
#include <optional>

// Beside the executable (an installed layout), else the one this program was built with.
// In: the path of the running executable, if known.
std::filesystem::path DefaultPluginPath(const std::optional<std::filesystem::path>& executable);

#endif  // PLEIADES_HOST_PROGRAM_DEFAULT_PLUGIN_PATH_H
