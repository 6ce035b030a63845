#include "host/program/user_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

UserFile::UserFile(const std::filesystem::path& file) {
  descriptor_ = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) throw UnreadableFile(std::strerror(errno));
  if (fstat(descriptor_, &status_) != 0) {
    const int error = errno;
    close(descriptor_);
    throw UnreadableFile(std::strerror(error));
  }
  if (!S_ISREG(status_.st_mode)) {
    close(descriptor_);
    throw UnreadableFile("not a regular file");
  }
}

UserFile::~UserFile() { close(descriptor_); }

std::size_t UserFile::ReadSome(std::string& bytes, std::size_t most) {
  const std::size_t before = bytes.size();
  // Grown geometrically by the string, filled in place: no piece is copied a second time.
  bytes.resize(before + most);
  std::size_t got = 0;
  while (got < most) {
    const ssize_t read = ::read(descriptor_, bytes.data() + before + got, most - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      const int error = errno;
      bytes.resize(before);
      throw UnreadableFile(std::strerror(error));
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(before + got);
  return got;
}

void UserFile::Rewind() {
  if (lseek(descriptor_, 0, SEEK_SET) != 0) throw UnreadableFile(std::strerror(errno));
}

off_t UserFile::Seek(off_t offset, int whence) {
  const off_t at = lseek(descriptor_, offset, whence);
  if (at < 0) throw UnreadableFile(std::strerror(errno));
  return at;
}

std::string ReadUserFile(const std::filesystem::path& file, std::size_t cap) {
  UserFile opened(file);
  const auto size = static_cast<std::size_t>(std::max<off_t>(opened.Status().st_size, 0));
  const std::string tooLarge = "it holds more than the " + std::to_string(cap) + " bytes a document may hold";
  if (size > cap) throw UnreadableFile(tooLarge);
  std::string bytes;
  bytes.reserve(size + 1);
  // The size may have changed since fstat: read to the end, one byte past the cap at most, into the
  // room already there while there is some (the read that finds the end then costs no copy).
  while (bytes.size() <= cap) {
    const std::size_t room = bytes.capacity() - bytes.size();
    const std::size_t most = room > 0 ? room : std::max<std::size_t>(bytes.size(), 65536);
    if (opened.ReadSome(bytes, std::min(most, cap + 1 - bytes.size())) == 0) break;
  }
  if (bytes.size() > cap) throw UnreadableFile(tooLarge);
  return bytes;
}
