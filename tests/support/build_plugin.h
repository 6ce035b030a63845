// The plug-in of this build, loaded as a host loads it.
#ifndef PLEIADES_TESTS_SUPPORT_BUILD_PLUGIN_H
#define PLEIADES_TESTS_SUPPORT_BUILD_PLUGIN_H

#include "host/plugin_loader/plugin_library.h"

// Loaded on first use and kept for the rest of the program; throws std::runtime_error when it
// cannot be loaded.
const PluginLibrary& BuildPlugin();

#endif  // PLEIADES_TESTS_SUPPORT_BUILD_PLUGIN_H
