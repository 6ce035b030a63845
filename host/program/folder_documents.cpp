/*
 * Indexes the DIMAP documents of one folder and finds the product or scene that an image or
 * component belongs to. The constructor lists the folder, reads the heads of the regular files not
 * named as images, and files the results by normalised path in documents_ or unreadable_. The
 * files a product names are read only when a query needs them, then kept in files_. Scenes that
 * share tiles are paired once, on the first query that asks, and originals_ then steers lookups
 * towards one document of each group.
 */
#include "host/program/folder_documents.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares path text without touching the disk. Only the file is normalised here; the names must
// already be, as ProductFilesOf leaves them.
bool NamesFile(const std::vector<fs::path>& named, const fs::path& file) {
  const fs::path normal = file.lexically_normal();
  if (std::find(named.begin(), named.end(), normal) != named.end()) return true;
  // Deliveries made elsewhere may differ in case from what their documents say.
  return std::any_of(named.begin(), named.end(),
                     [&](const fs::path& name) { return EqualsIgnoringAsciiCase(name.string(), normal.string()); });
}

bool NameTiesIn(const std::vector<fs::path>& a, const std::vector<fs::path>& b) {
  return std::any_of(a.begin(), a.end(), [&](const fs::path& tile) { return NamesFile(b, tile); });
}

// True when a tile's name carries the document's: IMG_X_R1C1.JP2 or IMG_X.TIF of DIM_X.XML.
bool TilesCarryName(const fs::path& document, const std::vector<fs::path>& tiles) {
  const std::string stem = UpperAscii(document.stem().string());
  const size_t dim = stem.find("DIM_");
  if (dim == std::string::npos) return false;
  const std::string tileStem = "IMG_" + stem.substr(dim + 4);
  return std::any_of(tiles.begin(), tiles.end(), [&](const fs::path& tile) {
    const std::string name = UpperAscii(tile.stem().string());
    // DIM_A.XML gives IMG_A, so IMG_A and IMG_A_R1C1 match but IMG_AB_R1C1 does not: the prefix
    // must end the name or meet an underscore.
    return name.starts_with(tileStem) && (name.size() == tileStem.size() || name[tileStem.size()] == '_');
  });
}

}  // namespace

FolderDocuments::FolderDocuments(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    listing_.push_back(*entry);
  }
  // A listing that fails part way keeps the entries it got, and they are still read below.
  listed_ = !error;
  std::sort(listing_.begin(), listing_.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  for (const fs::directory_entry* entry = listing_.data(); entry != listing_.data() + listing_.size(); ++entry) {
    std::error_code kindError;
    // Must come before the next line, which skips images and folders. A subfolder counts because a
    // document may name tiles inside it.
    if (IsImageName(entry->path()) || entry->is_directory(kindError)) mayHoldTiles_ = true;
    if (!entry->is_regular_file(kindError) || IsImageName(entry->path())) continue;
    HeadReading reading = ReadDimapHead(entry->path());
    if (!reading.unreadable.empty()) {
      unreadable_[entry->path().lexically_normal()] = std::move(reading.unreadable);
      continue;
    }
    const DimapKind kind = ClassifyDocument(reading.head, entry->path());
    if (kind == DimapKind::kNone) continue;
    const fs::path document = entry->path().lexically_normal();
    documents_[document] = {kind, std::move(reading.head.profile)};
  }
}

std::string FolderDocuments::FindUnreadable(const fs::path& file) const {
  const auto found = unreadable_.find(file.lexically_normal());
  return found == unreadable_.end() ? std::string() : found->second;
}

// Joins files whose head could not be read with products whose head was read but whose file list
// was not. No file is in both groups, as the constructor records an unreadable one and moves on.
// The first result is kept for later calls.
const std::vector<FolderDocuments::UnreadFile>& FolderDocuments::UnreadCandidates() {
  if (unreadCandidates_) return *unreadCandidates_;
  std::vector<UnreadFile> unread;
  for (const auto& [file, why] : unreadable_) unread.push_back({file, why});
  for (const auto& [document, entry] : documents_) {
    if (IsProductKind(entry.kind) && !ReadFilesOf(document).unreadable.empty()) {
      unread.push_back({document, ReadFilesOf(document).unreadable});
    }
  }
  return *(unreadCandidates_ = std::move(unread));
}

DimapKind FolderDocuments::FindKind(const fs::path& file) const {
  const auto found = documents_.find(file.lexically_normal());
  return found == documents_.end() ? DimapKind::kNone : found->second.kind;
}

std::string FolderDocuments::FindProfile(const fs::path& file) const {
  const auto found = documents_.find(file.lexically_normal());
  return found == documents_.end() ? std::string() : found->second.profile;
}

std::optional<fs::path> FolderDocuments::FindProductOfImage(const fs::path& image) {
  std::optional<fs::path> product;
  for (const auto& [document, entry] : documents_) {
    if (!IsProductKind(entry.kind) || !NamesFile(ReadFilesOf(document).dataFiles, image)) continue;
    // A scene that duplicates another is only remembered, so that an original or another kind of
    // product naming the same image still wins; the first duplicate is returned when none does.
    if (entry.kind != DimapKind::kScene || !FindOriginalOf(document)) return document;
    if (!product) product = document;
  }
  return product;
}

std::optional<fs::path> FolderDocuments::FindSceneOfComponent(const fs::path& file, DimapKind fileKind) {
  for (const auto& [document, entry] : documents_) {
    if (entry.kind == DimapKind::kScene && NamesFile(ReadFilesOf(document).components, file) &&
        !FindOriginalOf(document)) {
      return document;
    }
  }
  if (fileKind != DimapKind::kRpcModel) return std::nullopt;
  const std::optional<fs::path> product = ProductNamedLikeRpcModel(file);
  if (product && FindKind(*product) == DimapKind::kScene) return product->lexically_normal();
  return std::nullopt;
}

std::optional<fs::path> FolderDocuments::FindOriginalOf(const fs::path& document) {
  PairDuplicates();
  const auto found = originals_.find(document.lexically_normal());
  if (found == originals_.end()) return std::nullopt;
  return found->second;
}

void FolderDocuments::PairDuplicates() {
  if (paired_) return;
  // Set before the early return below, so that a folder with nothing to pair is not examined
  // again.
  paired_ = true;
  struct Scene {
    fs::path document;
    std::vector<fs::path> tiles;  // the data files it names that are there
    bool named;                   // its tiles carry its name
  };
  std::vector<Scene> scenes;
  for (const auto& [document, entry] : documents_) {
    if (entry.kind == DimapKind::kScene) scenes.push_back({document, {}, false});
  }
  // No tile can be there for either to claim: nothing to read.
  if (scenes.size() < 2 || !mayHoldTiles_) return;
  for (Scene& scene : scenes) {
    for (const fs::path& tile : ReadFilesOf(scene.document).dataFiles) {
      std::error_code error;
      // Only tiles that exist count: two scenes naming the same absent file stay unpaired.
      if (fs::exists(tile, error)) scene.tiles.push_back(tile);
    }
    scene.named = TilesCarryName(scene.document, scene.tiles);
  }
  // The original first: the name its tiles carry, then the shorter name, then the name's order.
  std::stable_sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) {
    if (a.named != b.named) return a.named;
    return a.document.filename().string().size() < b.document.filename().string().size();
  });
  for (size_t i = 1; i < scenes.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (NameTiesIn(scenes[i].tiles, scenes[j].tiles)) {
        const auto original = originals_.find(scenes[j].document);
        // Earlier scenes are already resolved, so one lookup reaches the group's first. With A, B,
        // C in order, B sharing a tile with A and C only with B, B maps to A and C also to A.
        originals_[scenes[i].document] = original == originals_.end() ? scenes[j].document : original->second;
        break;
      }
    }
  }
}

// A failed read is kept too, so its reason stays available without a second try. The key is used
// as given; callers pass keys of documents_, which are normalised.
const ProductFiles& FolderDocuments::ReadFilesOf(const fs::path& document) {
  auto found = files_.find(document);
  if (found == files_.end()) found = files_.emplace(document, ReadProductFiles(document)).first;
  return found->second;
}
