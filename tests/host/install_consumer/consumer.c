/* The C host of the installed package: built against the installed headers alone (C11), it loads the
 * installed plug-in with dlopen, takes one scene down the road through the exports as consumer.cpp
 * does, and prints the instance name, the scene's profile and the number of samples of its generic
 * parameters. Everything it receives goes back to the host heap of the toolkit the plug-in uses,
 * found through the plug-in's own handle, as the headers say. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin/entry_points.h"

#if PLEIADES_ABI_VERSION != 1
#error "this host is written for the plug-in's ABI version 1"
#endif

static void* library;

static void* Find(const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) {
    fprintf(stderr, "consumer: no %s in %s\n", name, PLEIADES_PLUGIN);
    exit(1);
  }
  return symbol;
}

/* ASCII only, as the test's names are. */
static void Widen(const char* narrow, ZkChar* wide, size_t size) {
  size_t i = 0;
  for (; narrow[i] != '\0' && i + 1 < size; ++i) wide[i] = (ZkChar)(unsigned char)narrow[i];
  wide[i] = 0;
}

static void Narrow(const ZkChar* wide, char* narrow, size_t size) {
  size_t i = 0;
  for (; wide != NULL && wide[i] != 0 && i + 1 < size; ++i) narrow[i] = (char)wide[i];
  narrow[i] = '\0';
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: consumer-c IMAGE (ASCII names only)\n");
    return 2;
  }
  library = dlopen(PLEIADES_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "consumer: %s\n", dlerror());
    return 1;
  }
  /* The exports and the toolkit's two releases, by name: a function pointer is taken from dlsym's
   * result through memcpy, which ISO C allows where a cast from void* is not. */
  void (*heapFree)(void*);
  void (*deleteReport)(ErrorReport**);
  PleiadesQueryDLLInstanceFn queryInstance;
  PleiadesIsFileValidFn isFileValid;
  PleiadesIdentifySupportFilesFn identify;
  PleiadesExtractSensorMetaDataFn extract;
  PleiadesExtractGenericParamsFn parameters;
  PleiadesFreeSensorMetaDataFn release;
  void* symbol;
  symbol = Find("zkmsc_HeapFree");
  memcpy(&heapFree, &symbol, sizeof heapFree);
  symbol = Find("zkerr_DeleteErrorReportEx");
  memcpy(&deleteReport, &symbol, sizeof deleteReport);
  symbol = Find("pleiadesQueryDLLInstance");
  memcpy(&queryInstance, &symbol, sizeof queryInstance);
  symbol = Find("pleiadesIsFileValid");
  memcpy(&isFileValid, &symbol, sizeof isFileValid);
  symbol = Find("pleiadesIdentifySupportFiles");
  memcpy(&identify, &symbol, sizeof identify);
  symbol = Find("pleiadesExtractSensorMetaData");
  memcpy(&extract, &symbol, sizeof extract);
  symbol = Find("pleiadesExtractGenericParams");
  memcpy(&parameters, &symbol, sizeof parameters);
  symbol = Find("pleiadesFreeSensorMetaData");
  memcpy(&release, &symbol, sizeof release);

  ZkChar image[4096];
  Widen(argv[1], image, sizeof image / sizeof image[0]);
  ZkChar* instance = NULL;
  queryInstance(&instance);
  char instanceName[64];
  Narrow(instance, instanceName, sizeof instanceName);
  heapFree(instance);

  /* directory, valid's and found's pointers and the report slots may be null. */
  const int32_t valid = isFileValid(image, NULL, NULL);
  ErrorReport* report = NULL;
  StringList* supportFiles = identify(image, NULL, NULL, NULL);
  SensorMetaData* metaData = supportFiles != NULL ? extract(supportFiles, image, &report) : NULL;
  deleteReport(&report);
  GenericParameters* record = metaData != NULL ? parameters(metaData, NULL, 0, NULL, NULL, &report) : NULL;
  deleteReport(&report);

  int status = 1;
  if (valid == 1 && record != NULL && metaData->dimData != NULL && metaData->dimData->metadataId != NULL) {
    char profile[64];
    Narrow(metaData->dimData->metadataId->profile, profile, sizeof profile);
    printf("%s %s %d\n", instanceName, profile, record->sampleCount);
    status = 0;
  }
  if (record != NULL) {
    heapFree(record->date);
    heapFree(record->lookAngleCoeffs);
    heapFree(record->samples);
    heapFree(record);
  }
  release(metaData, NULL);
  if (supportFiles != NULL) {
    for (int32_t i = 0; i < supportFiles->count; ++i) heapFree(supportFiles->strings[i]);
    heapFree(supportFiles->strings);
    heapFree(supportFiles);
  }
  dlclose(library);
  return status;
}
