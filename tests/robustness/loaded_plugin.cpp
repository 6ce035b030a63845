/*
 * Opens a shared library with dlopen and looks up by name the functions the tests call, so a
 * constructed object holds the full set: a missing library or export throws from the constructor.
 * The pointers handed out lead into the mapped library and must not be called once the object is
 * gone.
 */
#include "tests/robustness/loaded_plugin.h"

#include <dlfcn.h>

#include <stdexcept>

LoadedPlugin::LoadedPlugin(const char* path) : library_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
  if (library_ == nullptr) throw std::runtime_error(std::string("cannot load the plug-in: ") + ::dlerror());
  try {
    exports_.isFileValid = reinterpret_cast<PleiadesIsFileValidFn>(Resolve("pleiadesIsFileValid"));
    exports_.identifySupportFiles =
        reinterpret_cast<PleiadesIdentifySupportFilesFn>(Resolve("pleiadesIdentifySupportFiles"));
    exports_.extractSensorMetaData =
        reinterpret_cast<PleiadesExtractSensorMetaDataFn>(Resolve("pleiadesExtractSensorMetaData"));
    exports_.extractGenericParams =
        reinterpret_cast<PleiadesExtractGenericParamsFn>(Resolve("pleiadesExtractGenericParams"));
    exports_.freeSensorMetaData =
        reinterpret_cast<PleiadesFreeSensorMetaDataFn>(Resolve("pleiadesFreeSensorMetaData"));
    queryInstance_ = reinterpret_cast<PleiadesQueryDLLInstanceFn>(Resolve("pleiadesQueryDLLInstance"));
  } catch (...) {
    ::dlclose(library_);
    throw;
  }
}

LoadedPlugin::~LoadedPlugin() { ::dlclose(library_); }

void* LoadedPlugin::Resolve(const char* name) const {
  void* symbol = ::dlsym(library_, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("the plug-in has no export ") + name);
  return symbol;
}
