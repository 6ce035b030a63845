// A presented document in the private folder of its thread.
#include "host/program/scene_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/program/archive_reader.h"
#include "host/program/private_folder.h"

namespace {

std::runtime_error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// A descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return descriptor_; }

 private:
  int descriptor_;
};

// In: the path the user named. Out: its absolute form with links resolved, after checking that it
// is a regular file.
std::filesystem::path ResolvedDocument(const std::filesystem::path& named) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(named, error);
  if (error) throw std::runtime_error("cannot read " + named.string() + ": " + error.message());
  if (!std::filesystem::is_regular_file(resolved, error)) {
    throw std::runtime_error("cannot read " + named.string() + ": it is not a regular file");
  }
  return resolved;
}

// In: the path the user named, its resolved form. Out: a descriptor open on it for reading, once it
// is known to be a regular file still (a file swapped in since is not opened for the plug-in).
int OpenedDocument(const std::filesystem::path& named, const std::filesystem::path& resolved) {
  // Non-blocking: a FIFO put in its place cannot hold the open.
  const int descriptor = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw SystemError("cannot read", named, errno);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    throw std::runtime_error("cannot read " + named.string() + ": it is not a regular file");
  }
  return descriptor;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

PresentedDocument::PresentedDocument(const std::filesystem::path& document)
    : document_(ResolvedDocument(document)), shown_(ExtractedDocumentShownAs(document_).value_or(document_)) {
  const Descriptor opened(OpenedDocument(document, document_));
  // A folder found replaced is given up; the document goes to a new one, once.
  for (int attempt = 0;; ++attempt) {
    PresentationFolder& folder = PresentationFolder::Acquire();
    try {
      folder.Present(document_, opened.Get());
      folder_ = &folder;
      return;
    } catch (...) {
      folder.Release();
      if (!folder.Lost() || attempt > 0) throw;
    }
  }
}

PresentedDocument::~PresentedDocument() { folder_->Release(); }

const std::filesystem::path& PresentedDocument::Image() const noexcept { return folder_->Image(); }

const std::filesystem::path& PresentedDocument::SupportFile() const noexcept { return folder_->SupportFile(); }

SceneTarget::SceneTarget(const std::filesystem::path& named, const std::optional<std::filesystem::path>& document)
    : named_(named) {
  if (document) presented_.emplace(*document);
}

const std::filesystem::path& SceneTarget::Image() const noexcept { return presented_ ? presented_->Image() : named_; }

std::optional<std::filesystem::path> SceneTarget::PresentedDocumentPath() const {
  if (!presented_) return std::nullopt;
  return presented_->Document();
}

std::filesystem::path SceneTarget::ShownPath(const std::filesystem::path& pluginPath) const {
  if (!presented_) return pluginPath;
  if (pluginPath == presented_->SupportFile()) return presented_->Shown();
  if (pluginPath == presented_->Image()) return named_;
  return pluginPath;
}

std::string SceneTarget::ShownText(std::string text) const {
  if (!presented_) return text;
  ReplaceAll(text, presented_->SupportFile().string(), presented_->Shown().string());
  ReplaceAll(text, presented_->Image().string(), named_.string());
  return text;
}
