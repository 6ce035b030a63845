// The three commands of pleiades-host. Each returns the program's exit status: 0 when everything
// succeeded, 1 when a scene failed (the cause goes to standard error), or the interruption status.
#ifndef PLEIADES_HOST_PROGRAM_COMMANDS_H
#define PLEIADES_HOST_PROGRAM_COMMANDS_H

#include <filesystem>
#include <vector>

#include "host/plugin_loader/plugin_library.h"

struct CommandInput {
  const PluginExports& plugin;
  std::vector<std::filesystem::path> paths;  // images, or DIMAP documents with --dimap
  bool dimapDocuments = false;
};

// Summary (or one JSON document a line) of each scene, in the order given.
int RunInfo(const CommandInput& input, bool json);
// Validity of every image found, with a summary of valid, invalid and unreadable.
int RunCheck(const CommandInput& input);
// Shows the support file of the one scene given.
int RunView(const CommandInput& input);

#endif  // PLEIADES_HOST_PROGRAM_COMMANDS_H
