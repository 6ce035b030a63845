#include "host/program/folder_documents.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool NamesFile(const std::vector<fs::path>& named, const fs::path& file) {
  const fs::path normal = file.lexically_normal();
  if (std::find(named.begin(), named.end(), normal) != named.end()) return true;
  // Deliveries made elsewhere may differ in case from what their documents say.
  return std::any_of(named.begin(), named.end(),
                     [&](const fs::path& name) { return EqualsIgnoringAsciiCase(name.string(), normal.string()); });
}

}  // namespace

FolderDocuments::FolderDocuments(const fs::path& folder, bool withFields) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    std::error_code kindError;
    if (!entry->is_regular_file(kindError) || IsImageName(entry->path())) continue;
    HeadReading reading = ReadDimapHead(entry->path(), withFields);
    if (!reading.unreadable.empty()) {
      unreadable_[entry->path().lexically_normal()] = std::move(reading.unreadable);
      continue;
    }
    const DimapKind kind = ClassifyDocument(reading.head, entry->path());
    if (kind == DimapKind::kNone) continue;
    const fs::path document = entry->path().lexically_normal();
    documents_[document] = {kind, std::move(reading.head.profile), std::move(reading.fields)};
    // Read in the same parse: a product document is not read again for the files it names.
    if (reading.files) files_.emplace(document, std::move(*reading.files));
  }
}

std::string FolderDocuments::FindUnreadable(const fs::path& file) const {
  const auto found = unreadable_.find(file.lexically_normal());
  return found == unreadable_.end() ? std::string() : found->second;
}

std::string FolderDocuments::ListUnreadCandidates() {
  std::string text;
  auto add = [&](const fs::path& file, const std::string& why) {
    text += (text.empty() ? "" : ", ") + file.filename().string() + ": " + why;
  };
  for (const auto& [file, why] : unreadable_) add(file, why);
  for (const auto& [document, entry] : documents_) {
    if (IsProductKind(entry.kind) && !ReadFilesOf(document).unreadable.empty()) {
      add(document, ReadFilesOf(document).unreadable);
    }
  }
  return text;
}

DimapKind FolderDocuments::FindKind(const fs::path& file) const {
  const auto found = documents_.find(file.lexically_normal());
  return found == documents_.end() ? DimapKind::kNone : found->second.kind;
}

std::string FolderDocuments::FindProfile(const fs::path& file) const {
  const auto found = documents_.find(file.lexically_normal());
  return found == documents_.end() ? std::string() : found->second.profile;
}

const DocumentFields* FolderDocuments::FindFields(const fs::path& file) const {
  const auto found = documents_.find(file.lexically_normal());
  return found == documents_.end() || !found->second.fields ? nullptr : &*found->second.fields;
}

std::optional<fs::path> FolderDocuments::FindProductOfImage(const fs::path& image) {
  for (const auto& [document, entry] : documents_) {
    if (IsProductKind(entry.kind) && NamesFile(ReadFilesOf(document).dataFiles, image)) return document;
  }
  return std::nullopt;
}

std::optional<fs::path> FolderDocuments::FindSceneOfComponent(const fs::path& file, DimapKind fileKind) {
  for (const auto& [document, entry] : documents_) {
    if (entry.kind == DimapKind::kScene && NamesFile(ReadFilesOf(document).components, file)) return document;
  }
  if (fileKind != DimapKind::kRpcModel) return std::nullopt;
  std::string name = file.filename().string();
  const size_t word = UpperAscii(name).find("RPC_");
  if (word == std::string::npos) return std::nullopt;
  name.replace(word, 4, "DIM_");
  const fs::path product = file.parent_path() / name;
  if (FindKind(product) == DimapKind::kScene) return product.lexically_normal();
  return std::nullopt;
}

const ProductFiles& FolderDocuments::ReadFilesOf(const fs::path& document) {
  auto found = files_.find(document);
  if (found == files_.end()) found = files_.emplace(document, ReadProductFiles(document)).first;
  return found->second;
}
