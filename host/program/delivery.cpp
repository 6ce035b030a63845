// Reading what a file is (the head of a DIMAP document; the data files and components of a product
// document, only when an image or an RPC model of its folder asks), the folder walk, and which
// document each image belongs to.
#include "host/program/delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "host/program/dimap_head.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsImageName(const fs::path& file) {
  const std::string extension = Upper(file.extension().string());
  return extension == ".TIF" || extension == ".TIFF" || extension == ".JP2";
}

bool InLineageFolder(const fs::path& file) {
  return EqualsIgnoringAsciiCase(file.parent_path().filename().string(), "LINEAGE");
}

DimapKind Classify(const DimapHead& head, const fs::path& file) {
  if (!head.dimap) return DimapKind::kNone;
  const std::string profile = Upper(head.profile);
  const std::string subprofile = Upper(head.subprofile);
  if (Contains(profile, "VOLUME") || Contains(subprofile, "VOLUME")) return DimapKind::kVolumeIndex;
  if (subprofile == "RPC") return DimapKind::kRpcModel;
  if (Contains(subprofile, "LUT") || Contains(subprofile, "LOOK_UP") || Contains(profile, "LUT")) {
    return DimapKind::kLookUpTable;
  }
  if (subprofile == "STRIP" || subprofile == "PROCESSING" || Contains(subprofile, "LINEAGE") ||
      Contains(profile, "LINEAGE") || Contains(profile, "PROCESSING")) {
    return DimapKind::kLineage;
  }
  const bool product = subprofile.empty() || subprofile == "PRODUCT";
  if (product && (profile == "PHR_SENSOR" || profile == "PNEO_SENSOR")) return DimapKind::kScene;
  if (product && Contains(profile, "ORTHO")) return DimapKind::kOrthoProduct;
  // A lineage folder holds the documents a product was made from, whatever their profile.
  if (InLineageFolder(file)) return DimapKind::kLineage;
  return DimapKind::kOtherProfile;
}

bool IsProduct(DimapKind kind) {
  return kind == DimapKind::kScene || kind == DimapKind::kOrthoProduct || kind == DimapKind::kOtherProfile;
}

bool NamesFile(const std::vector<fs::path>& named, const fs::path& file) {
  const fs::path normal = file.lexically_normal();
  if (std::find(named.begin(), named.end(), normal) != named.end()) return true;
  // Deliveries made elsewhere may differ in case from what their documents say.
  return std::any_of(named.begin(), named.end(),
                     [&](const fs::path& name) { return EqualsIgnoringAsciiCase(name.string(), normal.string()); });
}

// The DIMAP documents of one folder, their heads read once; the files of a product document when
// first asked.
class FolderDocuments {
 public:
  explicit FolderDocuments(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      std::error_code kindError;
      if (!entry->is_regular_file(kindError) || IsImageName(entry->path())) continue;
      HeadReading reading = ReadDimapHead(entry->path());
      if (!reading.unreadable.empty()) {
        unreadable_[entry->path().lexically_normal()] = std::move(reading.unreadable);
        continue;
      }
      const DimapKind kind = Classify(reading.head, entry->path());
      if (kind != DimapKind::kNone) {
        documents_[entry->path().lexically_normal()] = {kind, std::move(reading.head.profile)};
      }
    }
  }

  // Why a file of the folder could not be read; "" for one that could.
  std::string UnreadableOf(const fs::path& file) const {
    const auto found = unreadable_.find(file.lexically_normal());
    return found == unreadable_.end() ? std::string() : found->second;
  }

  // For an image that no product document names: the files of the folder that might name it but
  // could not be read ("DIM_B.XML: Permission denied"), or "" when there is none.
  std::string UnreadCandidates() {
    std::string text;
    auto add = [&](const fs::path& file, const std::string& why) {
      text += (text.empty() ? "" : ", ") + file.filename().string() + ": " + why;
    };
    for (const auto& [file, why] : unreadable_) add(file, why);
    for (const auto& [document, entry] : documents_) {
      if (IsProduct(entry.kind) && !Files(document).unreadable.empty()) add(document, Files(document).unreadable);
    }
    return text;
  }

  DimapKind KindOf(const fs::path& file) const {
    const auto found = documents_.find(file.lexically_normal());
    return found == documents_.end() ? DimapKind::kNone : found->second.kind;
  }

  // The METADATA_PROFILE of a DIMAP document of the folder; "" for another file.
  std::string ProfileOf(const fs::path& file) const {
    const auto found = documents_.find(file.lexically_normal());
    return found == documents_.end() ? std::string() : found->second.profile;
  }

  // The product document whose data files name image, if any.
  std::optional<fs::path> ProductOfImage(const fs::path& image) {
    for (const auto& [document, entry] : documents_) {
      if (IsProduct(entry.kind) && NamesFile(Files(document).dataFiles, image)) return document;
    }
    return std::nullopt;
  }

  // The scene whose components name the file, or (an RPC model) the DIM_ document of the same name.
  std::optional<fs::path> SceneOfComponent(const fs::path& file, DimapKind fileKind) {
    for (const auto& [document, entry] : documents_) {
      if (entry.kind == DimapKind::kScene && NamesFile(Files(document).components, file)) return document;
    }
    if (fileKind != DimapKind::kRpcModel) return std::nullopt;
    std::string name = file.filename().string();
    const size_t word = Upper(name).find("RPC_");
    if (word == std::string::npos) return std::nullopt;
    name.replace(word, 4, "DIM_");
    const fs::path product = file.parent_path() / name;
    if (KindOf(product) == DimapKind::kScene) return product.lexically_normal();
    return std::nullopt;
  }

 private:
  const ProductFiles& Files(const fs::path& document) {
    auto found = files_.find(document);
    if (found == files_.end()) found = files_.emplace(document, ReadProductFiles(document)).first;
    return found->second;
  }

  struct Entry {
    DimapKind kind;
    std::string profile;
  };
  std::map<fs::path, Entry> documents_;
  std::map<fs::path, std::string> unreadable_;  // file -> why it could not be read
  std::map<fs::path, ProductFiles> files_;
};

std::string KindDescription(DimapKind kind, const std::string& profile) {
  switch (kind) {
    case DimapKind::kScene:
      return "scene";
    case DimapKind::kRpcModel:
      return "RPC model";
    case DimapKind::kVolumeIndex:
      return "volume index";
    case DimapKind::kLineage:
      return "lineage";
    case DimapKind::kLookUpTable:
      return "look-up table";
    case DimapKind::kOrthoProduct:
      return "ortho product: no sensor model";
    case DimapKind::kOtherProfile:
      return "another profile: " + (profile.empty() ? std::string("(none)") : profile);
    case DimapKind::kNone:
      break;
  }
  return "not a DIMAP document";
}

class DeliveryReader {
 public:
  explicit DeliveryReader(bool dimapDocuments) : dimapDocuments_(dimapDocuments) {}

  void Operand(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
      // The plug-in does not need the image itself, only its support file.
      if (!dimapDocuments_ && fs::exists(fs::symlink_status(SupportFileNameOf(path), error))) {
        Image(path);
      } else {
        Unreadable(path, "no such file or folder");
      }
    } else if (error) {
      Unreadable(path, "cannot examine it: " + error.message());
    } else if (fs::is_directory(status)) {
      Walk(path);
    } else if (dimapDocuments_) {
      items_.push_back({DeliveryItem::Role::kScene, path, path, false, DimapKind::kScene, ""});
    } else {
      const HeadReading reading = fs::is_regular_file(status) ? ReadDimapHead(path) : HeadReading{};
      // The plug-in does not read an image, only its support file.
      if (!reading.unreadable.empty() && !IsImageName(path)) {
        Unreadable(path, "cannot read it: " + reading.unreadable);
        return;
      }
      const DimapKind kind = Classify(reading.head, path);
      if (kind == DimapKind::kNone) {
        Image(path);
      } else {
        Document(path, kind, reading.head.profile);
      }
    }
  }

  std::vector<DeliveryItem> Take() { return std::move(items_); }

 private:
  FolderDocuments& Folder(const fs::path& folder) {
    const fs::path key = folder.empty() ? fs::path(".") : folder.lexically_normal();
    auto found = folders_.find(key);
    if (found == folders_.end()) found = folders_.emplace(key, FolderDocuments(key)).first;
    return found->second;
  }

  void Unreadable(const fs::path& path, std::string why) {
    items_.push_back({DeliveryItem::Role::kUnreadable, path, {}, false, DimapKind::kNone, std::move(why)});
  }

  void Skipped(const fs::path& path, const fs::path& document, DimapKind kind, std::string description) {
    items_.push_back({DeliveryItem::Role::kSkipped, path, document, false, kind, std::move(description)});
  }

  void Document(const fs::path& path, DimapKind kind, const std::string& profile) {
    if (kind == DimapKind::kScene) {
      items_.push_back({DeliveryItem::Role::kScene, path, path, false, kind, ""});
      return;
    }
    std::string description = KindDescription(kind, profile);
    if (kind == DimapKind::kRpcModel || kind == DimapKind::kLookUpTable) {
      const std::optional<fs::path> scene = Folder(path.parent_path()).SceneOfComponent(path, kind);
      description += scene ? " of " + scene->filename().string() : " (no product document beside it names it)";
    }
    Skipped(path, path, kind, std::move(description));
  }

  // When the support file the plug-in's rule names for image is there: the image is a scene handed
  // as it is, or unreadable when that file cannot be read as a document. False when it is not there.
  bool OfItsOwnSupportFile(const fs::path& image) {
    const fs::path supportFile = SupportFileNameOf(image);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(supportFile, error))) return false;
    const std::string unreadable = UnreadableSupportFile(supportFile);
    if (!unreadable.empty()) {
      Unreadable(image, unreadable);
    } else {
      items_.push_back({DeliveryItem::Role::kScene, image, supportFile, true, DimapKind::kScene, ""});
    }
    return true;
  }

  // An image the user named: its own support file, else the product document of its folder that
  // names it, else a scene that has no document.
  void Image(const fs::path& image) {
    if (OfItsOwnSupportFile(image)) return;
    FolderDocuments& folder = Folder(image.parent_path());
    const std::optional<fs::path> product = folder.ProductOfImage(image);
    if (!product) {
      LoneImage(folder, image);
    } else if (folder.KindOf(*product) == DimapKind::kScene) {
      items_.push_back({DeliveryItem::Role::kScene, image, *product, false, DimapKind::kScene, ""});
    } else {
      const DimapKind kind = folder.KindOf(*product);
      Skipped(image, *product, kind,
              "an image of " + product->filename().string() + ", " + KindDescription(kind, folder.ProfileOf(*product)));
    }
  }

  // A folder: its entries in name order, folders depth first. An image that belongs to a document of
  // its folder is part of that document's entry.
  void Walk(const fs::path& path) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator entry(path, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      entries.push_back(*entry);
    }
    if (error) {
      Unreadable(path, "cannot read the folder: " + error.message());
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    FolderDocuments& folder = Folder(path);
    // An odd support file is reported with its image, not again by itself.
    std::vector<fs::path> supportFiles;
    for (const fs::directory_entry& entry : entries) {
      if (IsImageName(entry.path())) supportFiles.push_back(SupportFileNameOf(entry.path()));
    }
    for (const fs::directory_entry& entry : entries) {
      std::error_code kindError;
      if (entry.is_symlink(kindError) && entry.is_directory(kindError)) continue;
      if (entry.is_directory(kindError)) {
        Walk(entry.path());
      } else if (IsImageName(entry.path())) {
        WalkedImage(folder, entry.path());
      } else if (const DimapKind kind = folder.KindOf(entry.path()); kind != DimapKind::kNone) {
        Document(entry.path(), kind, folder.ProfileOf(entry.path()));
      } else if (const std::string why = folder.UnreadableOf(entry.path());
                 !why.empty() &&
                 std::find(supportFiles.begin(), supportFiles.end(), entry.path()) == supportFiles.end()) {
        Unreadable(entry.path(), "cannot read it: " + why);
      } else if (EqualsIgnoringAsciiCase(entry.path().extension().string(), ".xml") &&
                 !entry.is_regular_file(kindError) &&
                 std::find(supportFiles.begin(), supportFiles.end(), entry.path()) == supportFiles.end()) {
        struct stat status {};
        Unreadable(entry.path(),
                   stat(entry.path().c_str(), &status) != 0 ? std::strerror(errno) : "it is not a regular file");
      }
    }
  }

  void WalkedImage(FolderDocuments& folder, const fs::path& image) {
    const fs::path supportFile = SupportFileNameOf(image);
    if (folder.KindOf(supportFile) != DimapKind::kNone) return;  // part of that document's entry
    if (OfItsOwnSupportFile(image)) return;
    if (folder.ProductOfImage(image)) return;  // a tile of a product document found in this walk
    LoneImage(folder, image);
  }

  // An image that no product document of its folder names: a scene of its own, or unreadable when
  // a file of its folder that might name it could not be read.
  void LoneImage(FolderDocuments& folder, const fs::path& image) {
    const std::string unread = folder.UnreadCandidates();
    if (!unread.empty()) {
      Unreadable(image, "no product document of its folder that could be read names it (cannot read " + unread + ")");
      return;
    }
    items_.push_back({DeliveryItem::Role::kScene, image, {}, true, DimapKind::kNone, ""});
  }

  bool dimapDocuments_;
  std::vector<DeliveryItem> items_;
  std::map<fs::path, FolderDocuments> folders_;
};

}  // namespace

const char* DimapKindName(DimapKind kind) {
  switch (kind) {
    case DimapKind::kScene:
      return "scene";
    case DimapKind::kRpcModel:
      return "rpcModel";
    case DimapKind::kVolumeIndex:
      return "volumeIndex";
    case DimapKind::kLineage:
      return "lineage";
    case DimapKind::kLookUpTable:
      return "lookUpTable";
    case DimapKind::kOrthoProduct:
      return "orthoProduct";
    case DimapKind::kOtherProfile:
      return "otherProfile";
    case DimapKind::kNone:
      break;
  }
  return "";
}

std::vector<DeliveryItem> FindDeliveryItems(const std::vector<fs::path>& operands, bool dimapDocuments) {
  DeliveryReader reader(dimapDocuments);
  for (const fs::path& operand : operands) reader.Operand(operand);
  return reader.Take();
}

fs::path SupportFileNameOf(const fs::path& image) { return image.parent_path() / (image.stem().string() + ".xml"); }

std::string UnreadableSupportFile(const fs::path& supportFile) {
  struct stat status {};
  if (lstat(supportFile.c_str(), &status) != 0) return "";  // nothing there
  if (stat(supportFile.c_str(), &status) != 0) {
    return "cannot read its support file " + supportFile.string() + ": " + std::strerror(errno);
  }
  if (!S_ISREG(status.st_mode)) return "its support file " + supportFile.string() + " is not a regular file";
  if (access(supportFile.c_str(), R_OK) != 0) {
    return "cannot read its support file " + supportFile.string() + ": " + std::strerror(errno);
  }
  return "";
}
