// The private folder of a presented document: made with mkdtemp, emptied and removed on every path.
#include "host/program/dimap_presentation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::runtime_error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// In: the path the user named. Out: its absolute form with links resolved, after checking that it
// is a regular file this process can read.
std::filesystem::path ReadableDocument(const std::filesystem::path& named) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(named, error);
  if (error) throw std::runtime_error("cannot read " + named.string() + ": " + error.message());
  if (!std::filesystem::is_regular_file(resolved, error)) {
    throw std::runtime_error("cannot read " + named.string() + ": not a regular file");
  }
  if (access(resolved.c_str(), R_OK) != 0) throw SystemError("cannot read", named, errno);
  return resolved;
}

// Out: a new empty folder only this user can enter, under the system's temporary folder.
std::filesystem::path MakePrivateFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "pleiades-host-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw SystemError("cannot make a temporary folder in", base, errno);
  return std::filesystem::path(buffer.data());
}

}  // namespace

PresentedDocument::PresentedDocument(const std::filesystem::path& document)
    : document_(ReadableDocument(document)), folder_(MakePrivateFolder()) {
  try {
    supportFile_ = folder_ / "scene.xml";
    image_ = folder_ / "scene.tif";
    if (symlink(document_.c_str(), supportFile_.c_str()) != 0) {
      throw SystemError("cannot make a link in", folder_, errno);
    }
    const int image = open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (image < 0) throw SystemError("cannot make a file in", folder_, errno);
    close(image);
  } catch (...) {
    Remove();
    throw;
  }
}

PresentedDocument::~PresentedDocument() { Remove(); }

void PresentedDocument::Remove() noexcept {
  // Only the two names this object made, then the folder: nothing else can be deleted by mistake.
  if (!image_.empty()) unlink(image_.c_str());
  if (!supportFile_.empty()) unlink(supportFile_.c_str());
  rmdir(folder_.c_str());
}
