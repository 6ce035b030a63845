#include "dimap/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zkdimap {

namespace {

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

DocumentFile::Descriptor::~Descriptor() {
  if (value >= 0) ::close(value);
}

DocumentFile::DocumentFile(const std::string& path) : path_(path) {
  descriptor_.value = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_.value < 0) ThrowOsError("cannot open DIMAP document", path);
  struct stat status {};
  if (::fstat(descriptor_.value, &status) != 0) ThrowOsError("cannot read the status of DIMAP document", path);
  if (!S_ISREG(status.st_mode)) throw std::runtime_error("DIMAP document " + path + " is not a regular file");
  size_ = static_cast<std::size_t>(status.st_size);
  if (size_ > kMaxDocumentBytes) ThrowTooLarge(path, size_);
}

std::size_t DocumentFile::ReadInto(char* destination, std::size_t count, std::size_t enough) {
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(descriptor_.value, destination + filled, count - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOsError("cannot read DIMAP document", path_);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled >= enough && filled < count) break;
  }
  return filled;
}

bool DocumentFile::AppendTo(std::string& buffer, std::size_t count) {
  const std::size_t start = buffer.size();
  count = std::min(count, kMaxDocumentBytes + 1 - start);
  buffer.resize(start + count);
  std::size_t filled = 0;
  try {
    filled = ReadInto(buffer.data() + start, count, count);
  } catch (...) {
    buffer.resize(start);
    throw;
  }
  buffer.resize(start + filled);
  if (buffer.size() > kMaxDocumentBytes) ThrowTooLarge(path_, buffer.size());
  return filled == count;
}

DocumentBytes ReadDocumentBytes(const std::string& path) {
  DocumentFile file(path);
  // One byte more than the size at opening shows the end of the file in the first read; a file that
  // grows meanwhile is read on into larger buffers, up to one byte over the limit.
  std::size_t capacity = file.SizeWhenOpened() + 1;
  DocumentBytes bytes{std::make_unique_for_overwrite<char[]>(capacity), 0};
  bytes.size = file.ReadInto(bytes.data.get(), capacity, file.SizeWhenOpened());
  while (bytes.size == capacity && capacity <= kMaxDocumentBytes) {
    const std::size_t larger = std::min(capacity * 2, kMaxDocumentBytes + 1);
    auto grown = std::make_unique_for_overwrite<char[]>(larger);
    std::copy(bytes.data.get(), bytes.data.get() + bytes.size, grown.get());
    bytes.data = std::move(grown);
    capacity = larger;
    bytes.size += file.ReadInto(bytes.data.get() + bytes.size, capacity - bytes.size, capacity - bytes.size);
  }
  if (bytes.size > kMaxDocumentBytes) ThrowTooLarge(path, bytes.size);
  return bytes;
}

}  // namespace zkdimap
