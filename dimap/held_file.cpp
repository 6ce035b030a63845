#include "dimap/held_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dimap/document_cache.h"

namespace zkdimap {

namespace {

// A number of its own for each thread, never given to another: a thread id may be reused once its
// thread has ended, and a file held by a root node left behind must not pass to a stranger.
std::uint64_t ThisThread() {
  static std::atomic<std::uint64_t> lastNumber{0};
  thread_local const std::uint64_t number = ++lastNumber;
  return number;
}

struct Holding {
  const HeldFile* holder;
  std::uint64_t thread;
  std::string path;
  std::shared_ptr<DocumentFile> file;                    // and/or
  std::unique_ptr<PleiadesDimapDocument::Parsed> parse;  // (null once taken)
};

// Every held file of the process. A root node may be destroyed on another thread than the one that
// made it, so the list is shared and guarded rather than one per thread.
class Holdings {
 public:
  void Add(Holding holding) {
    const std::lock_guard<std::mutex> lock(mutex_);
    holdings_.push_back(std::move(holding));
  }
  void Remove(const HeldFile* holder) {
    std::shared_ptr<DocumentFile> released;                  // closed after the lock is given back
    std::unique_ptr<PleiadesDimapDocument::Parsed> untaken;  // kept again after the lock is given back
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto found =
          std::find_if(holdings_.begin(), holdings_.end(), [&](const Holding& h) { return h.holder == holder; });
      if (found == holdings_.end()) return;
      released = std::move(found->file);
      untaken = std::move(found->parse);
      holdings_.erase(found);
    }
    KeepParse(std::move(untaken));
  }
  std::shared_ptr<DocumentFile> Find(const std::string& path) {
    const std::uint64_t thread = ThisThread();
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(holdings_.rbegin(), holdings_.rend(),
                                    [&](const Holding& h) { return h.file && h.thread == thread && h.path == path; });
    return found == holdings_.rend() ? nullptr : found->file;
  }
  std::unique_ptr<PleiadesDimapDocument::Parsed> TakeParse(const std::string& path) {
    const std::uint64_t thread = ThisThread();
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(holdings_.rbegin(), holdings_.rend(),
                                    [&](const Holding& h) { return h.parse && h.thread == thread && h.path == path; });
    return found == holdings_.rend() ? nullptr : std::move(found->parse);
  }

 private:
  std::mutex mutex_;
  std::vector<Holding> holdings_;
};

Holdings& AllHoldings() {
  static Holdings holdings;
  return holdings;
}

}  // namespace

HeldFile::HeldFile(std::shared_ptr<DocumentFile> file, std::unique_ptr<PleiadesDimapDocument::Parsed> parse) {
  std::string path = file->Path();
  AllHoldings().Add({this, ThisThread(), std::move(path), std::move(file), std::move(parse)});
}

HeldFile::HeldFile(std::string path, std::unique_ptr<PleiadesDimapDocument::Parsed> parse) {
  AllHoldings().Add({this, ThisThread(), std::move(path), nullptr, std::move(parse)});
}

HeldFile::~HeldFile() { AllHoldings().Remove(this); }

std::shared_ptr<DocumentFile> HeldOrOpenedFile(const std::string& path) {
  std::shared_ptr<DocumentFile> file = AllHoldings().Find(path);
  return file ? file : std::make_shared<DocumentFile>(path);
}

std::unique_ptr<PleiadesDimapDocument::Parsed> TakeHeldParse(const std::string& path) {
  return AllHoldings().TakeParse(path);
}

}  // namespace zkdimap
