// Loading the plug-in: dlopen with every symbol bound at once, then each export by its name; and the
// release of a generic-parameters record received from it.
#include "host/plugin_loader/plugin_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "host/plugin_loader/plugin_results.h"

namespace {

// In: the open library, an export name. Out: its address as the given function-pointer type.
// Throws when the library has no such export.
template <class Function>
void Resolve(void* handle, const char* name, const std::filesystem::path& path, Function& target) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error("the plug-in " + path.string() + " has no export " + name);
  }
  target = reinterpret_cast<Function>(symbol);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw std::runtime_error("cannot load the plug-in " + path.string() + ": " +
                             (why != nullptr ? why : "unknown reason"));
  }
  try {
    Resolve(handle_, "pleiadesQueryDLLInstance", path_, exports_.queryDLLInstance);
    Resolve(handle_, "pleiadesInstanceSupportsUnicode", path_, exports_.instanceSupportsUnicode);
    Resolve(handle_, "pleiadesIsFileValid", path_, exports_.isFileValid);
    Resolve(handle_, "pleiadesIdentifySupportFiles", path_, exports_.identifySupportFiles);
    Resolve(handle_, "pleiadesExtractSensorMetaData", path_, exports_.extractSensorMetaData);
    Resolve(handle_, "pleiadesExtractGenericParams", path_, exports_.extractGenericParams);
    Resolve(handle_, "pleiadesEditSensorMetaData", path_, exports_.editSensorMetaData);
    Resolve(handle_, "pleiadesFreeSensorMetaData", path_, exports_.freeSensorMetaData);
  } catch (...) {
    dlclose(handle_);
    throw;
  }
}

PluginLibrary::~PluginLibrary() { dlclose(handle_); }

void ReleaseGenericParameters(GenericParameters* parameters) noexcept {
  if (parameters == nullptr) return;
  zkmsc_HeapFree(parameters->date);
  zkmsc_HeapFree(parameters->lookAngleCoeffs);
  zkmsc_HeapFree(parameters->samples);
  zkmsc_HeapFree(parameters);
}
