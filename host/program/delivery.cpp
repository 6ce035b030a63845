// The items of a delivery, and the support file the plug-in's rule names for an image.
#include "host/program/delivery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/program/archive_reader.h"
#include "host/program/delivery_tally.h"
#include "host/program/user_file.h"

namespace fs = std::filesystem;

// Role stays at its default kScene. With byImage set, DocumentToPresent returns nothing and the
// image path itself is handed over; document is kept for DocumentFile.
DeliveryItem DeliveryItem::ImageWithSupportFile(const fs::path& image, const fs::path& supportFile) {
  DeliveryItem item;
  item.path = image;
  item.document = supportFile;
  item.byImage = true;
  item.kind = DimapKind::kScene;
  return item;
}

// document stays empty and kind stays kNone, so DocumentFile gives an empty DeliveryFile for it.
DeliveryItem DeliveryItem::LoneImage(const fs::path& image) {
  DeliveryItem item;
  item.path = image;
  item.byImage = true;
  return item;
}

// byImage stays false, which makes DocumentToPresent yield a document instead of leaving the image
// to be handed over.
DeliveryItem DeliveryItem::PresentedScene(const fs::path& named, const fs::path& document) {
  DeliveryItem item;
  item.path = named;
  item.document = document;
  item.kind = DimapKind::kScene;
  return item;
}

DeliveryItem DeliveryItem::ExtractedScene(const fs::path& archive, const fs::path& namedMember,
                                          const fs::path& documentMember, const fs::path& extracted) {
  DeliveryItem item =
      PresentedScene(ArchiveMemberPath(archive, namedMember), ArchiveMemberPath(archive, documentMember));
  // DocumentToPresent prefers this over document, which here is only a display name and no file on
  // disk.
  item.extracted = extracted;
  item.archived = Archived{archive, namedMember, documentMember};
  return item;
}

// path is the shown form, so ImageToHand builds the name from archived instead: order.zip and
// IMG_1/A.TIF give order.zip/IMG_1/A.TIF. The empty third member records that there is no
// document.
DeliveryItem DeliveryItem::LoneArchivedImage(const fs::path& archive, const fs::path& member) {
  DeliveryItem item = LoneImage(ArchiveMemberPath(archive, member));
  item.archived = Archived{archive, member, {}};
  return item;
}

DeliveryItem DeliveryItem::ArchiveInArchive(const fs::path& shown, FileType type) {
  DeliveryItem item = NotAScene(shown, type);
  item.description += " (an archive inside an archive is not read)";
  return item;
}

DeliveryFile DeliveryItem::DocumentFile() const {
  if (document.empty()) return {};
  // archived decides, not the text of document, since a real folder's name may look like an
  // archive member.
  if (archived) return DeliveryFile::InArchive(document, {archived->archive, archived->documentMember});
  return DeliveryFile::OnDisk(document);
}

DeliveryFile DeliveryFile::OnDisk(fs::path path) {
  DeliveryFile file;
  file.shown_ = std::move(path);
  return file;
}

DeliveryFile DeliveryFile::InArchive(fs::path shown, ArchiveMemberName member) {
  DeliveryFile file;
  file.shown_ = std::move(shown);
  // One member then has one spelling: IMG_1/../LIB/A.TIF becomes LIB/A.TIF. The shown path keeps
  // the spelling it was given.
  member.member = member.member.lexically_normal();
  file.member_ = std::move(member);
  return file;
}

// An empty result means that the member has no extracted copy, so callers must test for it before
// opening.
fs::path DeliveryFile::Readable() const {
  if (!member_) return shown_;
  return ExtractedCopyOf(member_->archive, member_->member).value_or(fs::path());
}

// relative must not be absolute, because joining with an absolute path discards the folder. From
// IMG_1/DIM_1.XML in an archive, ../LIB/A.TIF leads to the member LIB/A.TIF, as InArchive
// normalizes the join.
DeliveryFile DeliveryFile::Beside(const fs::path& relative) const {
  // Shown as the folder's names join, whatever the archive's name looks like.
  fs::path shown = shown_.parent_path() / relative;
  if (!member_) return OnDisk(std::move(shown));
  return InArchive(std::move(shown), {member_->archive, member_->member.parent_path() / relative});
}

// fileType stays kNone, so WhyNoScene puts "not a scene: " in front; description must come without
// it.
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
  // The prefix is written here because WhyNoScene returns the description unchanged for file types
  // other than kNone and kFolderLink.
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

// The order of the tests matters: role settles scenes and duplicates first, then a DIMAP kind
// names the file, and fileType is consulted only for skipped items without one.
const char* DeliveryItem::KindName() const {
  if (role == Role::kScene || role == Role::kDuplicate) return "scene";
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
  // The file name is enough for the text, as the original lies in the same folder; duplicateOf
  // keeps its whole path.
  item.description = "names the same tiles as " + original.filename().string();
  item.duplicateOf = original;
  return item;
}

std::size_t CountScenes(const std::vector<DeliveryItem>& items) {
  return static_cast<std::size_t>(std::count_if(
      items.begin(), items.end(), [](const DeliveryItem& item) { return item.role == DeliveryItem::Role::kScene; }));
}

// Only the last extension is replaced: IMG/A.B.tif gives IMG/A.B.xml.
fs::path SupportFileNameOf(const fs::path& image) { return image.parent_path() / (image.stem().string() + ".xml"); }

std::string UnreadCandidatesText(std::size_t unread) {
  return "no product document of its folder that could be read names it (cannot read " +
         Counted(unread, "file", "files") + " of its folder)";
}

std::string UnreadableSupportFile(const fs::path& supportFile) {
  struct stat status {};
  // lstat looks at the link itself, so a dangling or looping link gets past this test and is
  // reported by stat below with its cause.
  if (lstat(supportFile.c_str(), &status) != 0) return "";  // nothing there
  if (stat(supportFile.c_str(), &status) != 0) {
    return "cannot read its support file " + supportFile.string() + ": " + std::strerror(errno);
  }
  // status now describes the link's target, so a link to a regular file passes while a folder or a
  // pipe stops here.
  if (!S_ISREG(status.st_mode)) return "its support file " + supportFile.string() + " is not a regular file";
  // More than the plug-in reads of a document: it refuses the file unread.
  if (static_cast<std::uintmax_t>(status.st_size) > kUserFileCap) {
    return "cannot read its support file " + supportFile.string() + ": it holds more than the " +
           std::to_string(kUserFileCap) + " bytes a document may hold";
  }
  // stat needs no read permission on the file itself, so a file without it gets this far and has
  // to be asked about separately.
  if (access(supportFile.c_str(), R_OK) != 0) {
    return "cannot read its support file " + supportFile.string() + ": " + std::strerror(errno);
  }
  return "";
}
