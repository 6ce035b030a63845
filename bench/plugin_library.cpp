// dlopen of the plug-in and the road of one scene through its exports.
#include "bench/plugin_library.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>

#include "host/toolkit/host_extras.h"

namespace {

// dlsym yields an untyped address and nothing checks it against Function, so the type named by the
// caller must match the export's real signature.
template <typename Function>
Function Resolve(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("the plug-in has no export ") + name);
  return reinterpret_cast<Function>(symbol);
}

// The library call wants the address of a pointer; it gets that of this by-value parameter, so the
// owner's own pointer is not touched.
struct ReportRelease {
  void operator()(ErrorReport* report) const noexcept { zkerr_DeleteErrorReportEx(&report); }
};
struct ListRelease {
  void operator()(StringList* list) const noexcept { zkstr_StringListFree(list); }
};
struct ParametersRelease {
  void operator()(GenericParameters* parameters) const noexcept { ReleaseGenericParameters(parameters); }
};
using ReportOwner = std::unique_ptr<ErrorReport, ReportRelease>;

// "what failed: newest report / its cause / ..." from a report chain.
std::string Describe(const char* step, const ErrorReport* report) {
  std::string text = step;
  // A null report leaves the step alone; a report "B" caused by "A" turns "extraction failed" into
  // "extraction failed: B: A".
  for (; report != nullptr; report = zkerr_ReportPrevious(report)) {
    text += ": " + zktxt::ToUtf8(zkerr_ReportMessage(report));
  }
  return text;
}

}  // namespace

// RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
// the plug-in's symbols from resolving references in libraries loaded later.
PluginLibrary::PluginLibrary(const std::string& path) : library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (library_ == nullptr) throw std::runtime_error("cannot load the plug-in: " + std::string(dlerror()));
  // The destructor does not run for an object whose constructor throws, so a missing export must
  // close the library here before the exception goes on.
  try {
    isFileValid = Resolve<PleiadesIsFileValidFn>(library_, "pleiadesIsFileValid");
    identifySupportFiles = Resolve<PleiadesIdentifySupportFilesFn>(library_, "pleiadesIdentifySupportFiles");
    extractSensorMetaData = Resolve<PleiadesExtractSensorMetaDataFn>(library_, "pleiadesExtractSensorMetaData");
    extractGenericParams = Resolve<PleiadesExtractGenericParamsFn>(library_, "pleiadesExtractGenericParams");
    freeSensorMetaData = Resolve<PleiadesFreeSensorMetaDataFn>(library_, "pleiadesFreeSensorMetaData");
  } catch (...) {
    dlclose(library_);
    throw;
  }
}

// The resolved function pointers must not be called after this, so whatever needs
// freeSensorMetaData has to be released first.
PluginLibrary::~PluginLibrary() { dlclose(library_); }

// Joining an empty component keeps a trailing separator: "/data/a/img.tif" gives "/data/a/". A
// bare file name gives an empty directory.
SceneNames::SceneNames(const std::filesystem::path& imagePath)
    : image(zktxt::Utf8ToUtf16(imagePath.string())),
      directory(zktxt::Utf8ToUtf16((imagePath.parent_path() / "").string())) {}

void ReleaseGenericParameters(GenericParameters* parameters) noexcept {
  if (parameters == nullptr) return;
  // The members go before the record, since their pointers are read from it.
  zkmsc_HeapFree(parameters->date);
  zkmsc_HeapFree(parameters->lookAngleCoeffs);
  zkmsc_HeapFree(parameters->samples);
  zkmsc_HeapFree(parameters);
}

std::string RunRoad(const PluginLibrary& plugin, const SceneNames& scene) {
  int32_t valid = 0;
  if (plugin.isFileValid(scene.image.c_str(), scene.directory.c_str(), &valid) != 1) return "not a valid support file";

  ErrorReport* report = nullptr;
  int32_t found = 0;
  std::unique_ptr<StringList, ListRelease> list(
      plugin.identifySupportFiles(scene.image.c_str(), scene.directory.c_str(), &found, &report));
  // Owned before the check below, so the report is released on failure too; Describe can still
  // read it, as the owner lives until the return.
  ReportOwner identifyReport(report);
  if (!list) return Describe("no support file", report);

  // Back to null, or a call that writes no report would leave the previous pointer to be deleted
  // by two owners.
  report = nullptr;
  SensorMetaData* handle = plugin.extractSensorMetaData(list.get(), scene.image.c_str(), &report);
  ReportOwner extractReport(report);
  if (handle == nullptr) return Describe("extraction failed", report);
  // Captures plugin by reference; the handle's owner is destroyed before this function returns,
  // while the caller's plugin still exists.
  const auto freeHandle = [&plugin](SensorMetaData* metaData) { plugin.freeSensorMetaData(metaData, nullptr); };
  std::unique_ptr<SensorMetaData, decltype(freeHandle)> handleOwner(handle, freeHandle);

  report = nullptr;
  int32_t intOut = 0;
  double doubleOut = 0;
  std::unique_ptr<GenericParameters, ParametersRelease> parameters(
      plugin.extractGenericParams(handle, nullptr, 0, &intOut, &doubleOut, &report));
  ReportOwner parametersReport(report);
  if (!parameters) return Describe("generic parameters failed", report);
  return "";
}
