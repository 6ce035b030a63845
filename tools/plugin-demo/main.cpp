// Loads the plug-in the way a host does and prints its instance name.
#include <dlfcn.h>

#include <cstdio>

#include "host/toolkit/host_extras.h"
#include "plugin/entry_points.h"

// RTLD_NOW resolves the library's functions at load time, so a missing one fails here with a
// dlerror text rather than at the first call.
int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "libpleiades.so";
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  auto query = reinterpret_cast<PleiadesQueryDLLInstanceFn>(dlsym(library, "pleiadesQueryDLLInstance"));
  if (query == nullptr) {
    std::fprintf(stderr, "%s has no export pleiadesQueryDLLInstance\n", path);
    dlclose(library);
    return 1;
  }
  ZkChar* name = nullptr;
  // The export returns the name through the pointer; it is converted and freed before dlclose,
  // while the library is still mapped.
  query(&name);
  std::printf("instance: %s\n", zktxt::ToUtf8(name).c_str());
  zkmsc_HeapFree(name);
  dlclose(library);
  return 0;
}
