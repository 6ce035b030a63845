#include "dimap/document_cache.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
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
        memory_ -= (*it)->memory;
        dropped.push_back(std::move(*it));
        it = kept_.erase(it);
      } else {
        ++it;
      }
    }
    memory_ += parsed->memory;
    kept_.push_back(std::move(parsed));
    while (kept_.size() > kKeptParses || memory_ > kKeptMemory) {
      memory_ -= kept_.front()->memory;
      dropped.push_back(std::move(kept_.front()));
      kept_.erase(kept_.begin());
    }
    return dropped;
  }

  std::vector<std::unique_ptr<Parsed>> TakeAll() {
    const std::lock_guard<std::mutex> lock(mutex_);
    memory_ = 0;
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
    memory_ -= taken->memory;
    return taken;
  }

  // The identity of the kept parse of path that a root node may take, if there is one.
  std::optional<FileIdentity> SettledIdentity(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<Parsed>& kept : kept_) {
      if (kept->path == path && kept->rootProfile && kept->identity.settled) return kept->identity;
    }
    return std::nullopt;
  }

  // The kept parse of path that a root node may take, when it is of the file identity.
  std::unique_ptr<Parsed> TakeSettled(const std::string& path, const FileIdentity& identity) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const std::unique_ptr<Parsed>& kept) {
      return kept->path == path && kept->rootProfile && kept->identity.settled && kept->identity.SameFileAs(identity);
    });
    if (found == kept_.end()) return nullptr;
    std::unique_ptr<Parsed> taken = std::move(*found);
    kept_.erase(found);
    memory_ -= taken->memory;
    return taken;
  }

  // The kept parse of path that a root node may take, when it was parsed from bytes or from a file of
  // the settled identity.
  std::unique_ptr<Parsed> TakeMatching(const std::string& path, std::string_view bytes, const FileIdentity& identity) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const std::unique_ptr<Parsed>& kept) {
      if (kept->path != path || !kept->rootProfile) return false;
      return kept->original.data ? kept->original.View() == bytes
                                 : kept->identity.settled && kept->identity.SameFileAs(identity);
    });
    if (found == kept_.end()) return nullptr;
    std::unique_ptr<Parsed> taken = std::move(*found);
    kept_.erase(found);
    memory_ -= taken->memory;
    return taken;
  }

  std::size_t Memory() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return memory_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Parsed>> kept_;  // oldest first
  std::size_t memory_ = 0;                     // what the kept parses hold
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
  if (!parsed || parsed->handedOut || !parsed->accepted || !cacheAlive) return;
  if (!parsed->identity.settled && !parsed->original.data) return;  // could not be told unchanged
  if (parsed->memory > kKeptMemory) return;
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
  if (!kept) return nullptr;
  const bool unchanged = kept->original.data ? file.HoldsExactly(kept->original.View())
                                             : kept->identity.settled && kept->identity.SameFileAs(file.Identity());
  if (!unchanged) return nullptr;
  // Handed out once: the document it goes to does not keep it again.
  kept->original = DocumentBytes{};
  kept->handedOut = true;
  ++keptParsesReused;
  return kept;
}

std::unique_ptr<Parsed> TakeUnchangedKeptParse(const std::string& path) noexcept {
  if (!cacheAlive) return nullptr;
  try {
    const std::optional<FileIdentity> kept = cache.kept.SettledIdentity(path);
    if (!kept) return nullptr;
    const std::optional<FileIdentity> now = IdentityOf(path);
    if (!now || !now->SameFileAs(*kept)) return nullptr;
    return cache.kept.TakeSettled(path, *now);
  } catch (...) {
    return nullptr;  // no room for the path's copy: the file is read as if nothing were kept
  }
}

std::unique_ptr<Parsed> TakeKeptParseOfBytes(const std::string& path, std::string_view bytes,
                                             const FileIdentity& identity) noexcept {
  if (!cacheAlive) return nullptr;
  return cache.kept.TakeMatching(path, bytes, identity);
}

void ReleaseKeptParses() noexcept {
  if (!cacheAlive) return;
  const std::vector<std::unique_ptr<Parsed>> released = cache.kept.TakeAll();
}

int64_t DocumentsParsed() { return documentsParsed.load(); }

void CountDocumentParsed() { ++documentsParsed; }

int64_t KeptParsesReused() { return keptParsesReused.load(); }

void CountKeptParseReused() { ++keptParsesReused; }

std::size_t KeptMemory() { return cacheAlive ? cache.kept.Memory() : 0; }

}  // namespace zkdimap
