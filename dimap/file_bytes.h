// Reading a DIMAP file: one open, one status check, and the bytes read once, with the library's size limit.
#ifndef PLEIADES_DIMAP_FILE_BYTES_H
#define PLEIADES_DIMAP_FILE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zkdimap {

// Documents above this size are refused before a byte of them is parsed.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

// Bytes read from a file, in a buffer that nothing has written before the read.
struct DocumentBytes {
  std::unique_ptr<char[]> data;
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
  DocumentBytes bytes_;
  bool handedOver_ = false;  // TakeWhole gave the bytes away; the next one starts again from the start
};

// Files the library has opened (every open() it called, also those that failed) since the process
// started; for the tests, through dimap_testing.h.
int64_t FilesOpened();
// Bytes copied from a buffer into a larger one while reading files, since the process started.
int64_t BytesCopiedGrowing();

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_FILE_BYTES_H
