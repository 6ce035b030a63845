#include "dimap/document_cache.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace zkdimap {

namespace {

using Parsed = PleiadesDimapDocument::Parsed;

std::atomic<int64_t> documentsParsed{0};
std::atomic<int64_t> keptParsesReused{0};

class KeptParses {
 public:
  // Adds parsed as the newest; gives back what no longer fits, for the caller to release unlocked.
  std::vector<std::unique_ptr<Parsed>> Add(std::unique_ptr<Parsed> parsed) {
    std::vector<std::unique_ptr<Parsed>> dropped;
    dropped.reserve(kKeptParses + 1);
    const std::lock_guard<std::mutex> lock(mutex_);
    // An older parse of the same path and type is superseded.
    for (auto it = kept_.begin(); it != kept_.end();) {
      if ((*it)->path == parsed->path && (*it)->profile == parsed->profile) {
        bytes_ -= (*it)->original.size;
        dropped.push_back(std::move(*it));
        it = kept_.erase(it);
      } else {
        ++it;
      }
    }
    bytes_ += parsed->original.size;
    kept_.push_back(std::move(parsed));
    while (kept_.size() > kKeptParses || bytes_ > kKeptBytes) {
      bytes_ -= kept_.front()->original.size;
      dropped.push_back(std::move(kept_.front()));
      kept_.erase(kept_.begin());
    }
    return dropped;
  }

  std::vector<std::unique_ptr<Parsed>> TakeAll() {
    const std::lock_guard<std::mutex> lock(mutex_);
    bytes_ = 0;
    return std::exchange(kept_, {});
  }

  std::unique_ptr<Parsed> Take(const std::string& path, PleiadesProfile profile) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const std::unique_ptr<Parsed>& kept) {
      return kept->path == path && kept->profile == profile;
    });
    if (found == kept_.end()) return nullptr;
    std::unique_ptr<Parsed> taken = std::move(*found);
    kept_.erase(found);
    bytes_ -= taken->original.size;
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Parsed>> kept_;  // oldest first
  std::size_t bytes_ = 0;                      // document bytes of the kept parses
};

// False before the cache is made and once it has been destroyed (at exit or when the library is
// unloaded): a document released by a static destructor after that is not kept.
std::atomic<bool> cacheAlive{false};

class Cache {
 public:
  Cache() { cacheAlive = true; }
  ~Cache() { cacheAlive = false; }
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;
  KeptParses kept;
};

Cache cache;

}  // namespace

void KeepParse(std::unique_ptr<Parsed> parsed) noexcept {
  if (!parsed || !parsed->original.data || parsed->original.size > kKeptBytes || !cacheAlive) return;
  try {
    // What is dropped is released here, after the lock is given back.
    const std::vector<std::unique_ptr<Parsed>> dropped = cache.kept.Add(std::move(parsed));
  } catch (...) {
    // No room to keep it: the parse is released (with parsed, moved or not).
  }
}

std::unique_ptr<Parsed> TakeKeptParse(const std::string& path, PleiadesProfile profile, const DocumentFile& file) {
  if (!cacheAlive) return nullptr;
  std::unique_ptr<Parsed> kept = cache.kept.Take(path, profile);
  if (!kept || !file.HoldsExactly(kept->original.View())) return nullptr;
  // Handed out once: the document it goes to does not keep it again.
  kept->original = DocumentBytes{};
  ++keptParsesReused;
  return kept;
}

void ReleaseKeptParses() noexcept {
  if (!cacheAlive) return;
  const std::vector<std::unique_ptr<Parsed>> released = cache.kept.TakeAll();
}

int64_t DocumentsParsed() { return documentsParsed.load(); }

void CountDocumentParsed() { ++documentsParsed; }

int64_t KeptParsesReused() { return keptParsesReused.load(); }

}  // namespace zkdimap
