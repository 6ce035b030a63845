#include "dimap/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zkdimap {

namespace {

[[noreturn]] void ThrowOsError(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

[[noreturn]] void ThrowTooLarge(const std::string& path, std::size_t size) {
  throw std::runtime_error("DIMAP document " + path + " is refused: " + std::to_string(size) +
                           " bytes is more than the limit of " + std::to_string(kMaxDocumentBytes) + " bytes");
}

}  // namespace

DocumentFile::DocumentFile(const std::string& path) : path_(path), descriptor_(-1), size_(0) {
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) ThrowOsError("cannot open DIMAP document", path, errno);
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    const int error = errno;
    ::close(descriptor_);
    ThrowOsError("cannot read the status of DIMAP document", path, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor_);
    throw std::runtime_error("DIMAP document " + path + " is not a regular file");
  }
  size_ = static_cast<std::size_t>(status.st_size);
  if (size_ > kMaxDocumentBytes) {
    ::close(descriptor_);
    ThrowTooLarge(path, size_);
  }
}

DocumentFile::~DocumentFile() { ::close(descriptor_); }

bool DocumentFile::AppendTo(std::string& buffer, std::size_t count) {
  const std::size_t start = buffer.size();
  if (start + count > kMaxDocumentBytes + 1) count = kMaxDocumentBytes + 1 - start;
  buffer.resize(start + count);
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(descriptor_, buffer.data() + start + filled, count - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      buffer.resize(start + filled);
      ThrowOsError("cannot read DIMAP document", path_, error);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.resize(start + filled);
  if (buffer.size() > kMaxDocumentBytes) ThrowTooLarge(path_, buffer.size());
  return filled == count;
}

std::string ReadDocumentBytes(const std::string& path) {
  DocumentFile file(path);
  std::string bytes;
  // One byte more than the size read at opening shows the end of the file in the same call.
  if (file.AppendTo(bytes, file.SizeWhenOpened() + 1)) {
    while (file.AppendTo(bytes, std::size_t{1} << 16)) {
    }
  }
  return bytes;
}

}  // namespace zkdimap
