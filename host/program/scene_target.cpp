// The private folder of a presented document: made with mkdtemp, registered with the interruption
// watchdog, emptied and removed on every path.
#include "host/program/scene_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/program/interruption.h"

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
    throw std::runtime_error("cannot read " + named.string() + ": it is not a regular file");
  }
  if (access(resolved.c_str(), R_OK) != 0) throw SystemError("cannot read", named, errno);
  return resolved;
}

// Out: a new empty folder only this user can enter, under the system's temporary folder.
std::filesystem::path MakePrivateFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  return TemporaryFolders::Make((base / "pleiades-host-XXXXXX").string());
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

PresentedDocument::PresentedDocument(const std::filesystem::path& document)
    : document_(ReadableDocument(document)), folder_(MakePrivateFolder()) {
  try {
    supportFile_ = folder_ / "scene.xml";
    image_ = folder_ / "scene.tif";
    // Each name is registered before it is made, so that an interruption in between removes it too.
    TemporaryFolders::AddEntry(folder_, supportFile_);
    if (symlink(document_.c_str(), supportFile_.c_str()) != 0) {
      throw SystemError("cannot make a link in", folder_, errno);
    }
    TemporaryFolders::AddEntry(folder_, image_);
    const int image = open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (image < 0) throw SystemError("cannot make a file in", folder_, errno);
    close(image);
  } catch (...) {
    TemporaryFolders::Remove(folder_);
    throw;
  }
}

PresentedDocument::~PresentedDocument() { TemporaryFolders::Remove(folder_); }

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
  if (pluginPath == presented_->SupportFile()) return presented_->Document();
  if (pluginPath == presented_->Image()) return named_;
  return pluginPath;
}

std::string SceneTarget::ShownText(std::string text) const {
  if (!presented_) return text;
  ReplaceAll(text, presented_->SupportFile().string(), presented_->Document().string());
  ReplaceAll(text, presented_->Image().string(), named_.string());
  return text;
}
