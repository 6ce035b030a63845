#include "dimap/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zkdimap {

namespace {

std::atomic<int64_t> filesOpened{0};

// Takes the error number before anything else can change errno.
[[noreturn]] void ThrowOsError(const char* what, const std::string& path) {
  const int error = errno;
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}

[[noreturn]] void ThrowTooLarge(const std::string& path, std::size_t size) {
  throw std::runtime_error("DIMAP document " + path + " is refused: " + std::to_string(size) +
                           " bytes is more than the limit of " + std::to_string(kMaxDocumentBytes) + " bytes");
}

}  // namespace

int64_t FilesOpened() { return filesOpened.load(); }

DocumentFile::Descriptor::~Descriptor() {
  if (value >= 0) ::close(value);
}

DocumentFile::DocumentFile(std::string path) : path_(std::move(path)) {
  ++filesOpened;
  // O_NONBLOCK: a FIFO or a device is opened without waiting for its other end, so that it can be
  // refused; O_NOCTTY: a terminal never becomes the process's controlling one. For a regular file
  // neither changes anything.
  descriptor_.value = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor_.value < 0) ThrowOsError("cannot open DIMAP document", path_);
  struct stat status {};
  if (::fstat(descriptor_.value, &status) != 0) ThrowOsError("cannot read the status of DIMAP document", path_);
  if (!S_ISREG(status.st_mode)) throw std::runtime_error("DIMAP document " + path_ + " is not a regular file");
  sizeWhenOpened_ = static_cast<std::size_t>(status.st_size);
  if (sizeWhenOpened_ > kMaxDocumentBytes) ThrowTooLarge(path_, sizeWhenOpened_);
}

bool DocumentFile::FillTo(std::size_t target, std::size_t enough) {
  if (handedOver_) {
    if (::lseek(descriptor_.value, 0, SEEK_SET) < 0) ThrowOsError("cannot read DIMAP document", path_);
    bytes_.clear();
    handedOver_ = false;
  }
  target = std::min(target, kMaxDocumentBytes + 1);
  std::size_t filled = bytes_.size();
  if (filled >= target) return true;
  bytes_.resize(target);
  try {
    while (filled < target) {
      const ssize_t got = ::read(descriptor_.value, bytes_.data() + filled, target - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        ThrowOsError("cannot read DIMAP document", path_);
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
      if (filled >= enough && filled < target) break;
    }
  } catch (...) {
    bytes_.resize(filled);
    throw;
  }
  bytes_.resize(filled);
  if (filled > kMaxDocumentBytes) ThrowTooLarge(path_, filled);
  return filled == target;
}

bool DocumentFile::ReadMore(std::size_t count) {
  const std::size_t target = (handedOver_ ? 0 : bytes_.size()) + count;
  return FillTo(target, target);
}

void DocumentFile::ReadToEnd() {
  // One byte more than the size at opening shows the end of the file in the first read; a file that
  // grows meanwhile is read on towards doubled sizes, up to one byte over the limit.
  std::size_t target = std::max(sizeWhenOpened_, handedOver_ ? 0 : bytes_.size()) + 1;
  while (FillTo(target, target - 1)) target = std::min(target * 2, kMaxDocumentBytes + 1);
}

std::string DocumentFile::TakeWhole() {
  ReadToEnd();
  std::string whole;
  whole.swap(bytes_);
  handedOver_ = true;
  return whole;
}

}  // namespace zkdimap
