// Finding and loading the GDAL part (host/gdal_part/gdal_part.h).
#include <dlfcn.h>

#include <atomic>
#include <string>
#include <system_error>

#include "host/gdal_part/gdal_part.h"

namespace gdal_part {
namespace {

namespace fs = std::filesystem;

std::atomic<const Calls*> linked{nullptr};
std::atomic<TerminalRule> messageRule{nullptr};

// The module beside the running program when it is there (the build's), else the installed one,
// found from the program's place.
fs::path ModulePath() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    throw LoadError(std::string("cannot load the GDAL part " PLEIADES_GDAL_PART_FILE_NAME
                                ": the program's own place is unknown (") +
                    error.message() + ")");
  }
  const fs::path folder = executable.parent_path();
  fs::path beside = folder / PLEIADES_GDAL_PART_FILE_NAME;
  if (fs::is_regular_file(beside, error)) return beside;
  return (folder / PLEIADES_INSTALLED_GDAL_PART).lexically_normal();
}

const Calls& LoadModule() {
  const fs::path path = ModulePath();
  const auto refused = [&path](const char* why) {
    return LoadError("cannot load the GDAL part " + path.string() + ": " + (why != nullptr ? why : "unknown reason"));
  };
  // Never closed: the transformers and rasters it makes run its code until the process ends. The
  // module is linked to bind all its own symbols at once (-z now) and refuses undefined ones; lazy
  // binding leaves only the calls between GDAL's own libraries that are not so linked to their first
  // use, which takes a quarter off the load (about 50 ms of CPU down to 38 here: each symbol of the
  // hundred-odd libraries GDAL brings is looked up past all of the program's first).
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) throw refused(dlerror());
  dlerror();
  void* entry = dlsym(module, kEntryPoint);
  if (entry == nullptr) {
    const LoadError error = refused(dlerror());
    dlclose(module);
    throw error;
  }
  const Calls* calls = reinterpret_cast<const Calls* (*)()>(entry)();
  if (calls == nullptr) throw refused("it gives no calls");
  return *calls;
}

// The calls with the program's rule for GDAL's messages given to them.
const Calls& Ready(const Calls& calls) {
  if (const TerminalRule rule = messageRule.load(std::memory_order_acquire)) calls.showMessagesThrough(rule);
  return calls;
}

}  // namespace

const Calls& Get() {
  if (const Calls* calls = linked.load(std::memory_order_acquire)) {
    static const Calls& ready = Ready(*calls);
    return ready;
  }
  // Loaded by the first thread that asks; the others wait for it. A load that throws leaves it
  // unloaded, for the next call to try again.
  static const Calls& loaded = Ready(LoadModule());
  return loaded;
}

void UseLinked(const Calls& calls) noexcept { linked.store(&calls, std::memory_order_release); }

void ShowMessagesThrough(TerminalRule rule) noexcept { messageRule.store(rule, std::memory_order_release); }

}  // namespace gdal_part
