#include "dimap/held_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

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
  std::shared_ptr<DocumentFile> file;
};

// Every held file of the process. A root node may be destroyed on another thread than the one that
// made it, so the list is shared and guarded rather than one per thread.
class Holdings {
 public:
  void Add(const HeldFile* holder, std::shared_ptr<DocumentFile> file) {
    const std::lock_guard<std::mutex> lock(mutex_);
    holdings_.push_back({holder, ThisThread(), std::move(file)});
  }
  void Remove(const HeldFile* holder) {
    std::shared_ptr<DocumentFile> released;  // closed after the lock is given back
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found =
        std::find_if(holdings_.begin(), holdings_.end(), [&](const Holding& h) { return h.holder == holder; });
    if (found == holdings_.end()) return;
    released = std::move(found->file);
    holdings_.erase(found);
  }
  std::shared_ptr<DocumentFile> Find(const std::string& path) {
    const std::uint64_t thread = ThisThread();
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(holdings_.rbegin(), holdings_.rend(),
                                    [&](const Holding& h) { return h.thread == thread && h.file->Path() == path; });
    return found == holdings_.rend() ? nullptr : found->file;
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

HeldFile::HeldFile(std::shared_ptr<DocumentFile> file) { AllHoldings().Add(this, std::move(file)); }

HeldFile::~HeldFile() { AllHoldings().Remove(this); }

std::shared_ptr<DocumentFile> HeldOrOpenedFile(const std::string& path) {
  std::shared_ptr<DocumentFile> file = AllHoldings().Find(path);
  return file ? file : std::make_shared<DocumentFile>(path);
}

}  // namespace zkdimap
