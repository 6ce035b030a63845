/*
 * Replaces a file's content as a whole: the bytes go to a temporary file in the target's folder,
 * are synced and closed, and a rename then puts them in place. A failure before the rename throws
 * UnwritableFile, leaves the target as it was and removes the temporary file.
 */
#include "host/program/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// The temporary file until it is renamed: closed and removed unless kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
      // O_EXCL makes open fail with EEXIST when the name is taken, and only that error leads to
      // another random name.
      descriptor_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (descriptor_ >= 0 || errno != EEXIST) break;
    }
    if (descriptor_ < 0) Fail();
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!kept_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) Fail();
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (fsync(descriptor_) != 0) Fail();
    const int descriptor = descriptor_;
    // Cleared before close, so that the destructor does not close the same descriptor again if
    // close fails.
    descriptor_ = -1;
    if (close(descriptor) != 0) Fail();
  }

  void RenameTo(const fs::path& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) Fail();
    kept_ = true;
  }

 private:
  [[noreturn]] static void Fail() { throw UnwritableFile(std::strerror(errno)); }

  fs::path path_;
  int descriptor_ = -1;
  bool kept_ = false;
};

}  // namespace

void ReplaceFile(const fs::path& target, std::string_view bytes) {
  struct stat status {};
  // lstat does not follow links, so a symbolic link is refused here. A target that does not exist
  // yet passes.
  if (lstat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw UnwritableFile("not a regular file (it is not replaced)");
  }
  TemporaryFile file(target);
  file.Write(bytes);
  file.RenameTo(target);
}
