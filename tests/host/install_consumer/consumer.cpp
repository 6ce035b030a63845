// A host of its own, built against the installed package alone: it loads the installed plug-in with
// dlopen, takes one scene down the road through the exports and prints the scene's profile and the
// number of samples of its generic parameters. Everything it receives goes back to the host heap of
// the toolkit the plug-in uses, found through the plug-in's own handle.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/entry_points.h"

namespace {

void* library = nullptr;

template <class Function>
Function Find(const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "consumer: no %s in %s\n", name, PLEIADES_PLUGIN);
    std::exit(1);
  }
  return reinterpret_cast<Function>(symbol);
}

std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Narrowed(const ZkChar* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer IMAGE (ASCII names only)\n");
    return 2;
  }
  library = dlopen(PLEIADES_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "consumer: %s\n", dlerror());
    return 1;
  }
  const auto heapFree = Find<void (*)(void*)>("zkmsc_HeapFree");
  const auto deleteReport = Find<void (*)(ErrorReport**)>("zkerr_DeleteErrorReportEx");
  const auto isFileValid = Find<PleiadesIsFileValidFn>("pleiadesIsFileValid");
  const auto identify = Find<PleiadesIdentifySupportFilesFn>("pleiadesIdentifySupportFiles");
  const auto extract = Find<PleiadesExtractSensorMetaDataFn>("pleiadesExtractSensorMetaData");
  const auto parameters = Find<PleiadesExtractGenericParamsFn>("pleiadesExtractGenericParams");
  const auto release = Find<PleiadesFreeSensorMetaDataFn>("pleiadesFreeSensorMetaData");

  const std::u16string image = Widened(argv[1]);
  int32_t valid = 0;
  isFileValid(image.c_str(), nullptr, &valid);
  int32_t found = 0;
  ErrorReport* report = nullptr;
  StringList* supportFiles = identify(image.c_str(), nullptr, &found, &report);
  deleteReport(&report);
  SensorMetaData* metaData = supportFiles != nullptr ? extract(supportFiles, image.c_str(), &report) : nullptr;
  deleteReport(&report);
  int32_t intOut = 0;
  double doubleOut = 0;
  GenericParameters* record =
      metaData != nullptr ? parameters(metaData, nullptr, 0, &intOut, &doubleOut, &report) : nullptr;
  deleteReport(&report);

  int status = 1;
  if (valid == 1 && record != nullptr && metaData->dimData != nullptr && metaData->dimData->metadataId != nullptr) {
    std::printf("%s %d\n", Narrowed(metaData->dimData->metadataId->profile).c_str(), record->sampleCount);
    status = 0;
  }
  if (record != nullptr) {
    heapFree(record->date);
    heapFree(record->lookAngleCoeffs);
    heapFree(record->samples);
    heapFree(record);
  }
  if (metaData != nullptr) release(metaData, nullptr);
  if (supportFiles != nullptr) {
    for (int32_t i = 0; i < supportFiles->count; ++i) heapFree(supportFiles->strings[i]);
    heapFree(supportFiles->strings);
    heapFree(supportFiles);
  }
  dlclose(library);
  return status;
}
