#include "dimap/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace zkdimap {

namespace {

std::atomic<int64_t> filesOpened{0};
std::atomic<int64_t> bytesCopiedGrowing{0};

// Takes the error number before anything else can change errno.
[[noreturn]] void ThrowOsError(const char* what, const std::string& path) {
  const int error = errno;
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(error));
}

[[noreturn]] void ThrowTooLarge(const std::string& path, std::size_t size) {
  throw std::runtime_error("DIMAP document " + path + " is refused: " + std::to_string(size) +
                           " bytes is more than the limit of " + std::to_string(kMaxDocumentBytes) + " bytes");
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + static_cast<std::int64_t>(time.tv_nsec);
}

FileIdentity IdentityFrom(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::int64_t>(status.st_size);
  identity.modified = Nanoseconds(status.st_mtim);
  identity.changed = Nanoseconds(status.st_ctim);
  return identity;
}

// How long before its reading a file must have been changed last for its identity to be settled: more
// than the steps in which file systems keep times (one or two seconds at the coarsest).
constexpr std::int64_t kSettledAfterNanoseconds = std::int64_t{3} * 1000000000;
std::atomic<std::int64_t> settledAfter{kSettledAfterNanoseconds};  // changed only by the tests

bool SettledAt(const FileIdentity& identity, std::int64_t now) {
  const std::int64_t before = now - settledAfter.load(std::memory_order_relaxed);
  return identity.modified <= before && identity.changed <= before;
}

// Grows bytes to hold at least capacity bytes, keeping what they hold. The first buffer holds expected
// (the whole file as opened and one byte) at once: what is not read of it is never touched, so it costs
// no memory, and a file read piece by piece is then never copied. A buffer that must grow beyond
// (the file grew) at least doubles, so that each byte is copied a bounded number of times.
void Reserve(DocumentBytes& bytes, std::size_t capacity, std::size_t expected) {
  if (bytes.capacity >= capacity) return;
  capacity = std::max(capacity, bytes.capacity == 0 ? expected : std::min(bytes.capacity * 2, kMaxDocumentBytes + 1));
  Buffer grown = NewBuffer(capacity);
  std::copy(bytes.data.get(), bytes.data.get() + bytes.size, grown.get());
  bytesCopiedGrowing += static_cast<int64_t>(bytes.size);
  bytes.data = std::move(grown);
  bytes.capacity = capacity;
}

// Reads from fd onto bytes until they hold target bytes (at most one over the limit) or the file
// ends; true when they hold target. Once they hold at least enough bytes, a short read ends the
// reading: for a regular file that is its end, and it spares the read that would only confirm it.
bool Fill(int fd, DocumentBytes& bytes, std::size_t target, std::size_t enough, std::size_t expected,
          const std::string& path, bool& atEnd) {
  target = std::min(target, kMaxDocumentBytes + 1);
  if (bytes.size >= target) return true;
  if (atEnd) return false;
  Reserve(bytes, target, std::min(expected, kMaxDocumentBytes + 1));
  while (bytes.size < target) {
    char* const end = bytes.data.get() + bytes.size;
    const std::size_t count = target - bytes.size;
    const ssize_t got = ::read(fd, end, count);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOsError("cannot read DIMAP document", path);
    }
    if (got == 0) {
      atEnd = true;
      break;
    }
    bytes.size += static_cast<std::size_t>(got);
    if (bytes.size >= enough && bytes.size < target) {
      atEnd = true;
      break;
    }
  }
  if (bytes.size > kMaxDocumentBytes) ThrowTooLarge(path, bytes.size);
  return bytes.size == target;
}

// Reads from fd onto bytes to the end of the file. One byte more than the size at opening shows the
// end in the first read; a file that grows meanwhile is read on towards doubled sizes, up to one
// byte over the limit.
void FillToEnd(int fd, DocumentBytes& bytes, std::size_t sizeWhenOpened, const std::string& path, bool& atEnd) {
  std::size_t target = std::max(sizeWhenOpened, bytes.size) + 1;
  while (Fill(fd, bytes, target, target - 1, target, path, atEnd)) target = std::min(target * 2, kMaxDocumentBytes + 1);
}

// From this size on a buffer is mapped on its own: two huge pages, below which they would hardly help.
constexpr std::size_t kMappedBuffer = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void BufferRelease::operator()(char* block) const noexcept {
  if (mappedBytes == 0) {
    delete[] block;
  } else {
    ::munmap(block, mappedBytes);
  }
}

Buffer NewBuffer(std::size_t size) {
  if (size < kMappedBuffer) return Buffer(new char[size == 0 ? 1 : size]);
  const std::size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* const block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where the system gives no huge pages, the buffer works the same.
  ::madvise(block, mapped, MADV_HUGEPAGE);
  return Buffer(static_cast<char*>(block), BufferRelease{mapped});
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return IdentityFrom(status);
}

int64_t FilesOpened() { return filesOpened.load(); }

void SetSettledAfter(std::int64_t nanoseconds) {
  settledAfter = nanoseconds < 0 ? kSettledAfterNanoseconds : nanoseconds;
}

int64_t BytesCopiedGrowing() { return bytesCopiedGrowing.load(); }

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
  identity_ = IdentityFrom(status);
  struct timespec now {};
  identity_.settled = ::clock_gettime(CLOCK_REALTIME, &now) == 0 && SettledAt(identity_, Nanoseconds(now));
}

void DocumentFile::StartAgainIfHandedOver() {
  if (!handedOver_) return;
  if (::lseek(descriptor_.value, 0, SEEK_SET) < 0) ThrowOsError("cannot read DIMAP document", path_);
  bytes_.size = 0;
  handedOver_ = false;
  atEnd_ = false;
}

bool DocumentFile::ReadMore(std::size_t count) {
  StartAgainIfHandedOver();
  // No further than one byte past the size at opening, which shows the end; a file that has grown
  // meanwhile is read on by the next call.
  std::size_t target = bytes_.size + count;
  if (bytes_.size < sizeWhenOpened_) target = std::min(target, sizeWhenOpened_ + 1);
  // A short read once all the file held when opened has been read is its end.
  return Fill(descriptor_.value, bytes_, target, std::min(target, sizeWhenOpened_), sizeWhenOpened_ + 1, path_, atEnd_);
}

void DocumentFile::ReadToEnd() {
  StartAgainIfHandedOver();
  FillToEnd(descriptor_.value, bytes_, sizeWhenOpened_, path_, atEnd_);
}

DocumentBytes DocumentFile::TakeWhole() {
  ReadToEnd();
  handedOver_ = true;
  return std::exchange(bytes_, DocumentBytes{});
}

bool DocumentFile::HoldsExactly(std::string_view expected) const {
  const std::string_view read = handedOver_ ? std::string_view() : bytes_.View();
  if (read.size() > expected.size() || expected.substr(0, read.size()) != read) return false;
  // One byte more than is expected shows a longer file in the same read; a short read of a regular
  // file is its end.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::size_t at = read.size();
  const std::size_t room = std::min(expected.size() - at, kPiece) + 1;
  const auto piece = std::make_unique_for_overwrite<char[]>(room);
  while (true) {
    const std::size_t wanted = std::min(expected.size() - at + 1, room);
    const ssize_t got = ::pread(descriptor_.value, piece.get(), wanted, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOsError("cannot read DIMAP document", path_);
    }
    const auto count = static_cast<std::size_t>(got);
    if (at + count > expected.size()) return false;
    if (std::string_view(piece.get(), count) != expected.substr(at, count)) return false;
    at += count;
    if (count < wanted) return at == expected.size();
  }
}

DocumentBytes DocumentFile::ReadWholeAgain() const {
  DocumentBytes again;
  std::size_t target = std::min(sizeWhenOpened_ + 1, kMaxDocumentBytes + 1);
  while (true) {
    Reserve(again, target, target);
    const ssize_t got =
        ::pread(descriptor_.value, again.data.get() + again.size, target - again.size, static_cast<off_t>(again.size));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOsError("cannot read DIMAP document", path_);
    }
    if (got == 0) return again;
    again.size += static_cast<std::size_t>(got);
    if (again.size > kMaxDocumentBytes) ThrowTooLarge(path_, again.size);
    if (again.size == target) target = std::min(target * 2, kMaxDocumentBytes + 1);
  }
}

}  // namespace zkdimap
