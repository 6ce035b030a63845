// The one way the host program opens a file that a user named or that a folder walk found: opened
// without blocking (a FIFO or a device put in a document's place cannot hold the program), checked
// with fstat on the same descriptor to be a regular file, and read to at most a cap. Everything
// that reads a user's file (heads and data files of documents, lists of points, archives) goes
// through it.
#ifndef PLEIADES_HOST_PROGRAM_USER_FILE_H
#define PLEIADES_HOST_PROGRAM_USER_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// The most the host program reads of one file: as much as the plug-in reads of a document.
inline constexpr std::size_t kUserFileCap = std::size_t{64} << 20;

// A file that cannot be opened or read; what() is the reason in the system's words ("Permission
// denied", "not a regular file", ...), without the file's name.
class UnreadableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A regular file open for reading.
class UserFile {
 public:
  // Throws UnreadableFile when the file cannot be opened or is no regular file.
  explicit UserFile(const std::filesystem::path& file);
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // What fstat said of the open file.
  const struct stat& Status() const noexcept { return status_; }
  // The open descriptor, which stays this object's.
  int Descriptor() const noexcept { return descriptor_; }
  // Appends at most `most` further bytes of the file to bytes. Out: how many were appended, 0 at
  // its end. Throws UnreadableFile when a read fails.
  std::size_t ReadSome(std::string& bytes, std::size_t most);
  // Goes back to the start of the file. Throws UnreadableFile when it cannot.
  void Rewind();
  // Moves as lseek does (an archive's reader seeks in it). Out: the new offset. Throws UnreadableFile
  // when it cannot.
  off_t Seek(off_t offset, int whence);

 private:
  int descriptor_ = -1;
  struct stat status_ {};
};

// In: a file, the most it may hold. Out: all its bytes. Throws UnreadableFile when it cannot be
// opened or read, is no regular file, or holds more than cap bytes.
std::string ReadUserFile(const std::filesystem::path& file, std::size_t cap = kUserFileCap);

#endif  // PLEIADES_HOST_PROGRAM_USER_FILE_H
