// The projection engine: geographic and projected coordinate systems of the EPSG database, looked
// up through PROJ. One PROJ context per process, opened on the first lookup with logging off;
// every lookup, found or not, is cached, and the cache owns the objects until the library unloads.
#include <proj.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "host/toolkit/coord_sys_name.h"
#include "host/toolkit/host_extras.h"

struct ZkCoordSys {
  bool geographic;
  std::u16string name;
};

namespace {

enum class Kind { kGeographic, kProjected };

bool IsGeographicType(PJ_TYPE type) {
  return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOGRAPHIC_CRS;
}

void IgnoreLog(void*, int, const char*) {}

class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() {
    if (context_ != nullptr) proj_context_destroy(context_);
  }

  // In: a kind and an EPSG code. Out: the cached object, or null when EPSG has no system of that
  // kind under the code.
  const ZkCoordSys* Find(Kind kind, int32_t code) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(kind, code);
    auto cached = cache_.find(key);
    if (cached != cache_.end()) return cached->second.get();
    std::unique_ptr<ZkCoordSys> object = Create(kind, code);
    const ZkCoordSys* result = object.get();
    cache_.emplace(key, std::move(object));
    return result;
  }

 private:
  PJ_CONTEXT* Context() {
    if (context_ == nullptr) {
      context_ = proj_context_create();
      if (context_ != nullptr) {
        proj_log_level(context_, PJ_LOG_NONE);
        proj_log_func(context_, nullptr, IgnoreLog);
      }
    }
    return context_;
  }

  std::unique_ptr<ZkCoordSys> Create(Kind kind, int32_t code) {
    PJ_CONTEXT* context = Context();
    if (context == nullptr) return nullptr;
    const std::string codeText = std::to_string(code);
    PJ* crs = proj_create_from_database(context, "EPSG", codeText.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    if (crs == nullptr) return nullptr;
    const PJ_TYPE type = proj_get_type(crs);
    const bool wanted = kind == Kind::kGeographic ? IsGeographicType(type) : type == PJ_TYPE_PROJECTED_CRS;
    std::unique_ptr<ZkCoordSys> object;
    if (wanted) {
      const char* name = proj_get_name(crs);
      object = std::make_unique<ZkCoordSys>(
          ZkCoordSys{kind == Kind::kGeographic, zktxt::Utf8ToUtf16(name == nullptr ? "" : name)});
    }
    proj_destroy(crs);
    return object;
  }

  std::mutex mutex_;
  PJ_CONTEXT* context_ = nullptr;
  std::map<std::pair<Kind, int32_t>, std::unique_ptr<ZkCoordSys>> cache_;
};

// Destroyed when the library unloads, releasing every object and the PROJ context.
Engine engine;

ZkCoordSys* Lookup(Kind kind, int32_t code) {
  try {
    return const_cast<ZkCoordSys*>(engine.Find(kind, code));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

extern "C" ZkCoordSys* zkawp_PE_pe_factory_geogcs(int32_t code) { return Lookup(Kind::kGeographic, code); }

extern "C" ZkCoordSys* zkawp_PE_pe_factory_projcs(int32_t code) { return Lookup(Kind::kProjected, code); }

extern "C" int32_t zkawp_PE_pe_geogcs_p(const ZkCoordSys* object) {
  return (object != nullptr && object->geographic) ? 1 : 0;
}

extern "C" int32_t zkawp_PE_pe_projcs_p(const ZkCoordSys* object) {
  return (object != nullptr && !object->geographic) ? 1 : 0;
}

extern "C" int32_t zkawp_PE_pe_geogcs_name(const ZkCoordSys* object, ZkChar* buffer) {
  if (!zkawp_PE_pe_geogcs_p(object) || buffer == nullptr) return -1;
  return zktoolkit::WriteCoordSysName(object->name, buffer);
}

extern "C" int32_t zkawp_PE_pe_projcs_name(const ZkCoordSys* object, ZkChar* buffer) {
  if (!zkawp_PE_pe_projcs_p(object) || buffer == nullptr) return -1;
  return zktoolkit::WriteCoordSysName(object->name, buffer);
}

extern "C" const ZkChar* zkprj_ProjectionNameUnknown(void) { return u"Unknown"; }
