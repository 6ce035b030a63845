// The walk of the operands: each named file classified, each folder walked in name order, and
// each image given to the document it belongs to.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "host/program/delivery.h"
#include "host/program/delivery_kind.h"
#include "host/program/dimap_head.h"
#include "host/program/folder_documents.h"

namespace fs = std::filesystem;

namespace {

class DeliveryWalk {
 public:
  DeliveryWalk(bool dimapDocuments, bool withFields) : dimapDocuments_(dimapDocuments), withFields_(withFields) {}

  void AddOperand(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
      // The plug-in does not need the image itself, only its support file.
      if (!dimapDocuments_ && fs::exists(fs::symlink_status(SupportFileNameOf(path), error))) {
        AddImage(path);
      } else {
        AddUnreadable(path, "no such file or folder");
      }
    } else if (error) {
      AddUnreadable(path, "cannot examine it: " + error.message());
    } else if (fs::is_directory(status)) {
      WalkFolder(path);
    } else if (dimapDocuments_) {
      items_.push_back(DeliveryItem::PresentedScene(path, path));
      items_.back().fields = FieldsOf(path);
    } else {
      HeadReading reading = fs::is_regular_file(status) ? ReadDimapHead(path, withFields_) : HeadReading{};
      // The plug-in does not read an image, only its support file.
      if (!reading.unreadable.empty() && !IsImageName(path)) {
        AddUnreadable(path, "cannot read it: " + reading.unreadable);
        return;
      }
      const DimapKind kind = ClassifyDocument(reading.head, path);
      if (kind == DimapKind::kNone) {
        AddImage(path);
      } else {
        AddDocument(path, kind, reading.head.profile, std::move(reading.fields));
      }
    }
  }

  std::vector<DeliveryItem> TakeItems() { return std::move(items_); }

 private:
  FolderDocuments& DocumentsOf(const fs::path& folder) {
    const fs::path key = folder.empty() ? fs::path(".") : folder.lexically_normal();
    auto found = folders_.find(key);
    if (found == folders_.end()) found = folders_.emplace(key, FolderDocuments(key, withFields_)).first;
    return found->second;
  }

  // The fields of a document whose head no walk has read, when they are wanted: one reading.
  std::optional<DocumentFields> FieldsOf(const fs::path& document) const {
    if (!withFields_) return std::nullopt;
    return ReadDimapHead(document, true).fields;
  }

  static std::optional<DocumentFields> Copied(const DocumentFields* fields) {
    return fields != nullptr ? std::optional<DocumentFields>(*fields) : std::nullopt;
  }

  void AddUnreadable(const fs::path& path, std::string why) {
    items_.push_back(DeliveryItem::Unreadable(path, std::move(why)));
  }

  void AddDocument(const fs::path& path, DimapKind kind, const std::string& profile,
                   std::optional<DocumentFields> fields) {
    if (kind == DimapKind::kScene) {
      items_.push_back(DeliveryItem::PresentedScene(path, path));
      items_.back().fields = std::move(fields);
      return;
    }
    std::string description = DescribeKind(kind, profile);
    if (kind == DimapKind::kRpcModel || kind == DimapKind::kLookUpTable) {
      const std::optional<fs::path> scene = DocumentsOf(path.parent_path()).FindSceneOfComponent(path, kind);
      description += scene ? " of " + scene->filename().string() : " (no product document beside it names it)";
    }
    items_.push_back(DeliveryItem::Skipped(path, path, kind, std::move(description)));
  }

  // When the support file the plug-in's rule names for image is there: the image is a scene handed
  // as it is, or unreadable when that file cannot be read as a document. False when it is not there.
  bool AddWithOwnSupportFile(const fs::path& image) {
    const fs::path supportFile = SupportFileNameOf(image);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(supportFile, error))) return false;
    const std::string unreadable = UnreadableSupportFile(supportFile);
    if (!unreadable.empty()) {
      AddUnreadable(image, unreadable);
    } else {
      items_.push_back(DeliveryItem::ImageWithSupportFile(image, supportFile));
      // The head of a support file in a folder already read was read there; else it is read now.
      const fs::path folder = image.parent_path().empty() ? fs::path(".") : image.parent_path().lexically_normal();
      const auto read = folders_.find(folder);
      items_.back().fields =
          read != folders_.end() ? Copied(read->second.FindFields(supportFile)) : FieldsOf(supportFile);
    }
    return true;
  }

  // An image the user named: its own support file, else the product document of its folder that
  // names it, else a scene that has no document.
  void AddImage(const fs::path& image) {
    if (AddWithOwnSupportFile(image)) return;
    FolderDocuments& folder = DocumentsOf(image.parent_path());
    const std::optional<fs::path> product = folder.FindProductOfImage(image);
    if (!product) {
      AddLoneImage(folder, image);
    } else if (folder.FindKind(*product) == DimapKind::kScene) {
      items_.push_back(DeliveryItem::PresentedScene(image, *product));
      items_.back().fields = Copied(folder.FindFields(*product));
    } else {
      const DimapKind kind = folder.FindKind(*product);
      items_.push_back(DeliveryItem::Skipped(
          image, *product, kind,
          "an image of " + product->filename().string() + ", " + DescribeKind(kind, folder.FindProfile(*product))));
    }
  }

  // A folder: its entries in name order, folders depth first. An image that belongs to a document of
  // its folder is part of that document's entry.
  void WalkFolder(const fs::path& path) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator entry(path, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      entries.push_back(*entry);
    }
    if (error) {
      AddUnreadable(path, "cannot read the folder: " + error.message());
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    FolderDocuments& folder = DocumentsOf(path);
    // An odd support file is reported with its image, not again by itself.
    std::vector<fs::path> supportFiles;
    for (const fs::directory_entry& entry : entries) {
      if (IsImageName(entry.path())) supportFiles.push_back(SupportFileNameOf(entry.path()));
    }
    for (const fs::directory_entry& entry : entries) {
      std::error_code kindError;
      if (entry.is_symlink(kindError) && entry.is_directory(kindError)) continue;
      if (entry.is_directory(kindError)) {
        WalkFolder(entry.path());
      } else if (IsImageName(entry.path())) {
        AddWalkedImage(folder, entry.path());
      } else if (const DimapKind kind = folder.FindKind(entry.path()); kind != DimapKind::kNone) {
        AddDocument(entry.path(), kind, folder.FindProfile(entry.path()), Copied(folder.FindFields(entry.path())));
      } else if (const std::string why = folder.FindUnreadable(entry.path());
                 !why.empty() &&
                 std::find(supportFiles.begin(), supportFiles.end(), entry.path()) == supportFiles.end()) {
        AddUnreadable(entry.path(), "cannot read it: " + why);
      } else if (EqualsIgnoringAsciiCase(entry.path().extension().string(), ".xml") &&
                 !entry.is_regular_file(kindError) &&
                 std::find(supportFiles.begin(), supportFiles.end(), entry.path()) == supportFiles.end()) {
        struct stat status {};
        AddUnreadable(entry.path(),
                      stat(entry.path().c_str(), &status) != 0 ? std::strerror(errno) : "it is not a regular file");
      }
    }
  }

  void AddWalkedImage(FolderDocuments& folder, const fs::path& image) {
    const fs::path supportFile = SupportFileNameOf(image);
    if (folder.FindKind(supportFile) != DimapKind::kNone) return;  // part of that document's entry
    if (AddWithOwnSupportFile(image)) return;
    if (folder.FindProductOfImage(image)) return;  // a tile of a product document found in this walk
    AddLoneImage(folder, image);
  }

  // An image that no product document of its folder names: a scene of its own, or unreadable when
  // a file of its folder that might name it could not be read.
  void AddLoneImage(FolderDocuments& folder, const fs::path& image) {
    const std::string unread = folder.ListUnreadCandidates();
    if (!unread.empty()) {
      AddUnreadable(image,
                    "no product document of its folder that could be read names it (cannot read " + unread + ")");
      return;
    }
    items_.push_back(DeliveryItem::LoneImage(image));
  }

  bool dimapDocuments_;
  bool withFields_;
  std::vector<DeliveryItem> items_;
  std::map<fs::path, FolderDocuments> folders_;
};

}  // namespace

std::vector<DeliveryItem> FindDeliveryItems(const std::vector<fs::path>& operands, bool dimapDocuments,
                                            bool withFields) {
  DeliveryWalk walk(dimapDocuments, withFields);
  for (const fs::path& operand : operands) walk.AddOperand(operand);
  return walk.TakeItems();
}
