// The items of a delivery, and the support file the plug-in's rule names for an image.
#include "host/program/delivery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

DeliveryItem DeliveryItem::ImageWithSupportFile(const fs::path& image, const fs::path& supportFile) {
  DeliveryItem item;
  item.path = image;
  item.document = supportFile;
  // byImage makes DocumentToPresent return nothing, so the support file is recorded in document
  // but not presented.
  item.byImage = true;
  item.kind = DimapKind::kScene;
  return item;
}

// document stays empty and kind stays kNone, which tells this item from an image with a support
// file.
DeliveryItem DeliveryItem::LoneImage(const fs::path& image) {
  DeliveryItem item;
  item.path = image;
  item.byImage = true;
  return item;
}

DeliveryItem DeliveryItem::PresentedScene(const fs::path& named, const fs::path& document) {
  DeliveryItem item;
  item.path = named;
  item.document = document;
  item.kind = DimapKind::kScene;
  return item;
}

DeliveryItem DeliveryItem::ExtractedScene(const fs::path& named, const fs::path& document, const fs::path& extracted) {
  // byImage stays false, so DocumentToPresent gives the extracted copy; document keeps the member
  // name, which is no path on disk.
  DeliveryItem item = PresentedScene(named, document);
  item.extracted = extracted;
  return item;
}

DeliveryItem DeliveryItem::Skipped(const fs::path& path, const fs::path& document, DimapKind kind,
                                   std::string description) {
  DeliveryItem item;
  item.role = Role::kSkipped;
  item.path = path;
  item.document = document;
  item.kind = kind;
  item.description = std::move(description);
  return item;
}

DeliveryItem DeliveryItem::NotAScene(const fs::path& path, FileType type) {
  DeliveryItem item;
  item.role = Role::kSkipped;
  item.path = path;
  item.fileType = type;
  // The prefix is written here because WhyNoScene adds it only when fileType is kNone or
  // kFolderLink.
  item.description = "not a scene: " + DescribeFileType(type);
  return item;
}

DeliveryItem DeliveryItem::FolderLink(const fs::path& link, std::string why) {
  DeliveryItem item;
  item.role = Role::kSkipped;
  item.path = link;
  item.fileType = FileType::kFolderLink;
  item.description = std::move(why);
  return item;
}

const char* DeliveryItem::KindName() const {
  if (role == Role::kScene || role == Role::kDuplicate) return "scene";
  // For a skipped file the DIMAP kind wins over the file type; an item made by Unreadable has no
  // kind and gets nullptr from the next test.
  if (kind != DimapKind::kNone) return DimapKindName(kind);
  if (role != Role::kSkipped) return nullptr;
  if (fileType == FileType::kFolderLink) return "folderLink";
  return IsArchive(fileType) ? "archive" : "otherFile";
}

DeliveryItem DeliveryItem::Unreadable(const fs::path& path, std::string why) {
  DeliveryItem item;
  item.role = Role::kUnreadable;
  item.path = path;
  item.description = std::move(why);
  return item;
}

DeliveryItem DeliveryItem::Duplicate(const fs::path& document, const fs::path& original) {
  DeliveryItem item;
  item.role = Role::kDuplicate;
  item.path = document;
  item.document = document;
  item.kind = DimapKind::kScene;
  item.description = "names the same tiles as " + original.filename().string();
  item.duplicateOf = original;
  return item;
}

// The role is tested and not the kind, since duplicates carry kScene as their kind too.
std::size_t CountScenes(const std::vector<DeliveryItem>& items) {
  return static_cast<std::size_t>(std::count_if(
      items.begin(), items.end(), [](const DeliveryItem& item) { return item.role == DeliveryItem::Role::kScene; }));
}

// Only the last extension is replaced, and by lower-case .xml whatever the image's case:
// a/IMG.R1.TIF gives a/IMG.R1.xml.
fs::path SupportFileNameOf(const fs::path& image) { return image.parent_path() / (image.stem().string() + ".xml"); }

std::string UnreadableSupportFile(const fs::path& supportFile) {
  struct stat status {};
  // lstat looks at the name itself and stat at what it leads to, so a dangling link or a link loop
  // passes here and gets its reason from stat.
  if (lstat(supportFile.c_str(), &status) != 0) return "";  // nothing there
  if (stat(supportFile.c_str(), &status) != 0) {
    return "cannot read its support file " + supportFile.string() + ": " + std::strerror(errno);
  }
  // status now describes the target of a link, so a link to a folder ends here and a link to a
  // regular file goes on.
  if (!S_ISREG(status.st_mode)) return "its support file " + supportFile.string() + " is not a regular file";
  if (access(supportFile.c_str(), R_OK) != 0) {
    return "cannot read its support file " + supportFile.string() + ": " + std::strerror(errno);
  }
  return "";
}
