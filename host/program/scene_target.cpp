// A presented document in the private folder of its thread.
#include "host/program/scene_target.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "host/program/archive_reader.h"
#include "host/program/private_folder.h"
#include "host/program/user_file.h"

namespace {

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

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

PresentedDocument::PresentedDocument(const std::filesystem::path& document)
    : document_(ResolvedDocument(document)), shown_(ExtractedDocumentShownAs(document_).value_or(document_)) {
  // Opened as every user's file is (user_file.h): a file swapped in since the checks above is not
  // handed to the plug-in.
  std::optional<UserFile> opened;
  try {
    opened.emplace(document_);
  } catch (const UnreadableFile& error) {
    throw std::runtime_error("cannot read " + document.string() + ": " + error.what());
  }
  // The plug-in refuses such a document unread; it is not one it judged.
  if (static_cast<std::uintmax_t>(opened->Status().st_size) > kUserFileCap) {
    throw std::runtime_error("cannot read " + document.string() + ": it holds more than the " +
                             std::to_string(kUserFileCap) + " bytes a document may hold");
  }
  // A folder found replaced is given up; the document goes to a new one, once.
  for (int attempt = 0;; ++attempt) {
    PresentationFolder& folder = PresentationFolder::Acquire();
    try {
      folder.Present(document_, opened->Descriptor());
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

SceneTarget::SceneTarget(const std::filesystem::path& named, const std::optional<std::filesystem::path>& document,
                         const std::filesystem::path& handed)
    : named_(named), handed_(handed.empty() ? named : handed) {
  if (document) presented_.emplace(*document);
}

const std::filesystem::path& SceneTarget::Image() const noexcept { return presented_ ? presented_->Image() : handed_; }

std::optional<std::filesystem::path> SceneTarget::PresentedDocumentPath() const {
  if (!presented_) return std::nullopt;
  return presented_->Document();
}

std::filesystem::path SceneTarget::ShownPath(const std::filesystem::path& pluginPath) const {
  if (!presented_) return pluginPath == handed_ ? named_ : pluginPath;
  if (pluginPath == presented_->SupportFile()) return presented_->Shown();
  if (pluginPath == presented_->Image()) return named_;
  return pluginPath;
}

std::string SceneTarget::ShownText(std::string text) const {
  if (!presented_) {
    if (handed_ != named_) ReplaceAll(text, handed_.string(), named_.string());
    return text;
  }
  ReplaceAll(text, presented_->SupportFile().string(), presented_->Shown().string());
  ReplaceAll(text, presented_->Image().string(), named_.string());
  return text;
}
