/*
 * Holds the plug-in in a function-local static; if loading throws, the next call tries again.
 */
#include "tests/support/build_plugin.h"

const PluginLibrary& BuildPlugin() {
  static const PluginLibrary plugin(PLEIADES_PLUGIN_PATH);
  return plugin;
}
