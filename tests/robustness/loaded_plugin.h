// The plug-in's shared library loaded by path as a host loads it, with the exports the whole road
// calls resolved by name. Unloaded when destroyed.
#ifndef PLEIADES_TESTS_ROBUSTNESS_LOADED_PLUGIN_H
#define PLEIADES_TESTS_ROBUSTNESS_LOADED_PLUGIN_H

#include <string>

#include "tests/robustness/whole_road.h"

class LoadedPlugin {
 public:
  explicit LoadedPlugin(const char* path);  // throws std::runtime_error when loading or a lookup fails
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  const PluginExports& Exports() const { return exports_; }
  PleiadesQueryDLLInstanceFn QueryInstance() const { return queryInstance_; }

 private:
  void* Resolve(const char* name) const;

  void* library_;
  PluginExports exports_;
  PleiadesQueryDLLInstanceFn queryInstance_;
};

#endif  // PLEIADES_TESTS_ROBUSTNESS_LOADED_PLUGIN_H
