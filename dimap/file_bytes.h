// Reading a DIMAP file: one open, one status check, and the bytes read once, with the library's size limit.
#ifndef PLEIADES_DIMAP_FILE_BYTES_H
#define PLEIADES_DIMAP_FILE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zkdimap {

// Documents above this size are refused before a byte of them is parsed.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

// What tells one state of a file from another without reading it: the file (device and inode), its
// size, and its modification and status-change times in nanoseconds.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  // True when the file was last changed long enough before the moment of its reading that a later
  // change must show in these times: a file system keeps them in steps of up to a second or two, so
  // a change within the same step as an earlier one may leave them as they were.
  bool settled = false;
  bool SameFileAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
  }
};

// The identity of the regular file at path now (one stat), not settled; nothing when it is no regular
// file or cannot be looked at.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Gives back a buffer of NewBuffer: mapped bytes (a large buffer) or an array.
struct BufferRelease {
  std::size_t mappedBytes = 0;  // 0: an array from new[]
  void operator()(char* block) const noexcept;
};
using Buffer = std::unique_ptr<char[], BufferRelease>;

// An uninitialised buffer of size bytes (at least 1). A large one is mapped on its own with transparent
// huge pages asked for, so that the first touch of its memory, which reading the file into it is,
// faults once per huge page instead of once per page (some 8,600 times for a 34 MiB document).
// Throws std::bad_alloc when there is no room.
Buffer NewBuffer(std::size_t size);

// Bytes read from a file, in a buffer that nothing has written before the read.
struct DocumentBytes {
  Buffer data;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::string_view View() const { return {data.get(), size}; }
};

// An open regular file of at most kMaxDocumentBytes, with the bytes read of it so far.
//
// Opening never waits: the file is opened without blocking (a FIFO without a writer, a device
// that waits for a carrier), the status of that very descriptor is read, and anything but a
// regular file is refused before a byte is read. Every read then comes from the same descriptor,
// so a file swapped in after the check is never read.
class DocumentFile {
 public:
  // path: the file name as the OS takes it. Throws std::runtime_error naming the file and what the
  // OS said, or that it is not a regular file, or that it is too large.
  explicit DocumentFile(std::string path);
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  const std::string& Path() const { return path_; }
  // The file as it was when opened (from the status of the open descriptor).
  const FileIdentity& Identity() const { return identity_; }
  // What has been read so far, from the start of the file; valid until the next read.
  std::string_view BytesRead() const { return bytes_.View(); }

  // Reads up to count further bytes onto BytesRead(); false once the file has no more. Throws
  // std::runtime_error naming the file when the OS refuses the read, or when the file has grown
  // past the size limit since it was opened.
  bool ReadMore(std::size_t count);
  // Reads the rest of the file onto BytesRead(); throws as ReadMore.
  void ReadToEnd();
  // The whole file, handed over: what had been read and the rest. The file keeps none of it; a
  // further call reads the file again from its start through the same descriptor.
  DocumentBytes TakeWhole();
  // True when the file, from its start to its end, holds exactly the bytes of expected: what has
  // been read so far (nothing after TakeWhole) and the rest, read now through the same descriptor
  // piece by piece, kept nowhere, and leaving what has been read and where reading goes on as they
  // are. Throws as ReadMore.
  bool HoldsExactly(std::string_view expected) const;
  // The whole file read again from its start through the same descriptor (after TakeWhole, to describe
  // a parse that changed the bytes it was given); leaves what has been read as it is. Throws as ReadMore.
  DocumentBytes ReadWholeAgain() const;

  // The profile a root node read of this file, for the parse made of it.
  void SetRootProfile(std::wstring profile) { rootProfile_ = std::move(profile); }
  const std::optional<std::wstring>& RootProfile() const { return rootProfile_; }

 private:
  // After TakeWhole, reading starts again from the start of the file.
  void StartAgainIfHandedOver();

  // The open file, closed when the object goes, also when its constructor throws.
  struct Descriptor {
    int value = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
  };
  std::string path_;
  Descriptor descriptor_;
  std::size_t sizeWhenOpened_ = 0;
  FileIdentity identity_;
  DocumentBytes bytes_;
  bool handedOver_ = false;  // TakeWhole gave the bytes away; the next one starts again from the start
  bool atEnd_ = false;       // a read found the end of the file after all it held when opened
  std::optional<std::wstring> rootProfile_;
};

// Files the library has opened (every open() it called, also those that failed) since the process
// started; for the tests, through dimap_testing.h.
int64_t FilesOpened();
// How long before its reading a file must have been changed last for its identity to be settled;
// negative: the library's own margin. For the tests, through dimap_testing.h.
void SetSettledAfter(std::int64_t nanoseconds);
// Bytes copied from a buffer into a larger one while reading files, since the process started.
int64_t BytesCopiedGrowing();

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_FILE_BYTES_H
