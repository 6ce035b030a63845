// Reading the bytes of a DIMAP file, whole or piece by piece, with the library's size limit.
#ifndef PLEIADES_DIMAP_FILE_BYTES_H
#define PLEIADES_DIMAP_FILE_BYTES_H

#include <cstddef>
#include <memory>
#include <string>

namespace zkdimap {

// Documents above this size are refused before a byte of them is parsed.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

// An open regular file of at most kMaxDocumentBytes. Opening throws std::runtime_error naming the file
// and what the OS said (or that it is too large, or not a regular file).
class DocumentFile {
 public:
  explicit DocumentFile(const std::string& path);  // path: UTF-8, as the OS takes it
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // Appends up to `count` further bytes of the file to buffer; false once the file has no more.
  // Throws std::runtime_error naming the file when the OS refuses the read, or when the file has
  // grown past the size limit since it was opened.
  bool AppendTo(std::string& buffer, std::size_t count);
  // Reads up to count further bytes into destination and returns how many it read: fewer at the end of
  // the file, or once at least `enough` bytes have come and a read came back short, which for a regular
  // file is its end (it spares the read that would only confirm it). Throws std::runtime_error naming
  // the file when the OS refuses the read.
  std::size_t ReadInto(char* destination, std::size_t count, std::size_t enough);
  std::size_t SizeWhenOpened() const { return size_; }

 private:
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
  std::size_t size_ = 0;
};

// The bytes of a whole file, in a buffer that nothing has written before the read.
struct DocumentBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

// All bytes of the file at path (UTF-8). Throws as DocumentFile does, also when the file grows past
// the limit while it is read.
DocumentBytes ReadDocumentBytes(const std::string& path);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_FILE_BYTES_H
