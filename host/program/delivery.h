// What the operands of info and check hold: the scenes, and the other files of a delivery.
//
// An operand is an image, a DIMAP document, a folder or an archive (.zip, .tar, .tar.gz, .tgz, read
// in place by archive_delivery.h; an archive met in a walk too). What a file is, is told by
// delivery_kind.h; a folder is walked in name order: images by extension and every regular file for
// DIMAP documents; masks, style sheets, previews and icons are no DIMAP documents and are not
// reported. A link to a folder met in a walk is reported as skipped, or followed with followLinks;
// a folder is never walked twice (by device and inode): a link to a folder that holds it is named
// as a loop, one to a folder walked already is named too, and neither is followed. A
// file named that is neither an image (by name, by the support file the plug-in's rule finds for
// it, by a product document naming it, or by its bytes) nor a DIMAP document is "not a scene",
// with what it is.
//
// An image belongs to the document the plug-in finds for it by its rule (image root + ".xml"), or
// else to the product document of its folder whose data files (Raster_Data/Data_Access/Data_Files)
// name it. Found in a folder, an image that belongs to a document found there is part of that
// document's scene: a scene of many tiles is one scene. An image that belongs to no document is a
// scene of its own, which the plug-in will call invalid.
//
// Each scene once: operands that reach the same document by its real path (a folder and a folder
// inside it, a document and its tiles, a link and what it names) give one item, the first met; so do
// operands that reach the same member of an archive (by the archive's real path and the member). A
// second scene document of a folder that names a tile of another is a duplicate of it
// (FolderDocuments::FindOriginalOf): it is reported as such, never run, and the tiles and
// components it names stay with the original.
#ifndef PLEIADES_HOST_PROGRAM_DELIVERY_H
#define PLEIADES_HOST_PROGRAM_DELIVERY_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/program/delivery_kind.h"

// A member of an archive by what it is: the archive (a regular file, as named) and the member's
// name inside it. Outputs show it as ARCHIVE!/MEMBER (ArchiveMemberPath, archive_reader.h), but that
// text is never taken for it: a real folder may be called "order.zip!".
struct ArchiveMemberName {
  std::filesystem::path archive;
  std::filesystem::path member;  // relative, normalized
};

// A file of a delivery as the host program reads and names it: a file on disk, or a member of an
// archive read in place, the one or the other by how it was made.
class DeliveryFile {
 public:
  DeliveryFile() = default;  // none
  static DeliveryFile OnDisk(std::filesystem::path path);
  // shown: how the outputs name it ("order.zip!/IMG_1/DIM_1.XML").
  static DeliveryFile InArchive(std::filesystem::path shown, ArchiveMemberName member);

  bool Empty() const { return shown_.empty(); }
  const std::filesystem::path& Shown() const { return shown_; }
  const std::optional<ArchiveMemberName>& Member() const { return member_; }
  // What the program reads for it: the file itself, or the extracted copy of the member (empty when
  // the member has none).
  std::filesystem::path Readable() const;
  // In: a name written in this file, relative to its folder. Out: the file it leads to: beside it on
  // disk, or a member of the same archive.
  DeliveryFile Beside(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path shown_;
  std::optional<ArchiveMemberName> member_;
};

struct DeliveryItem {
  enum class Role {
    kScene,       // goes down the road: by image (handed as it is) or by document (presented)
    kSkipped,     // no scene: a DIMAP file of another kind, a file named that is none, a link not followed
    kUnreadable,  // could not be examined
    kDuplicate,   // a scene document that names the tiles of another: not run
  };

  // A scene whose image is handed to the plug-in as it is, beside its own support file.
  static DeliveryItem ImageWithSupportFile(const std::filesystem::path& image,
                                           const std::filesystem::path& supportFile);
  // An image no document was found for: handed as it is, for the plug-in to judge.
  static DeliveryItem LoneImage(const std::filesystem::path& image);
  // A scene whose document is presented to the plug-in: the named path is the document itself or
  // an image tile it names.
  static DeliveryItem PresentedScene(const std::filesystem::path& named, const std::filesystem::path& document);
  // A scene of an archive: named and document are members, shown as "order.zip!/IMG_1/DIM_1.XML";
  // the document is presented through its extracted copy (archive_reader.h).
  static DeliveryItem ExtractedScene(const std::filesystem::path& archive, const std::filesystem::path& namedMember,
                                     const std::filesystem::path& documentMember,
                                     const std::filesystem::path& extracted);
  // An image of an archive that no document was found for: handed to the plug-in by a name beneath
  // the archive, beside which no support file can lie.
  static DeliveryItem LoneArchivedImage(const std::filesystem::path& archive, const std::filesystem::path& member);
  // A member of an archive that is an archive itself: skipped, never read.
  static DeliveryItem ArchiveInArchive(const std::filesystem::path& shown, FileType type);
  // A DIMAP file that is no scene, or an image of one; described for the user.
  static DeliveryItem Skipped(const std::filesystem::path& path, const std::filesystem::path& document, DimapKind kind,
                              std::string description);
  // A file named on the command line that is neither an image nor a DIMAP document.
  static DeliveryItem NotAScene(const std::filesystem::path& path, FileType type);
  // A symbolic link to a folder met in a walk and not followed, and why.
  static DeliveryItem FolderLink(const std::filesystem::path& link, std::string why);
  // A path that could not be examined, and why.
  static DeliveryItem Unreadable(const std::filesystem::path& path, std::string why);
  // A scene document that names the tiles of the original, beside it.
  static DeliveryItem Duplicate(const std::filesystem::path& document, const std::filesystem::path& original);

  Role role = Role::kScene;
  std::filesystem::path path;      // the operand, or the file found in a folder
  std::filesystem::path document;  // the DIMAP document of the scene or the skipped file; empty when none
  bool byImage = false;            // a scene: hand path to the plug-in as an image; else present document
  DimapKind kind = DimapKind::kNone;
  FileType fileType = FileType::kNone;  // skipped, not a DIMAP file: what it is
  std::string description;  // skipped: what it is ("RPC model of DIM_..."); unreadable: why; duplicate: of what
  std::filesystem::path duplicateOf;  // duplicate: the original document

  // What it is in JSON: "scene", a DimapKindName, "archive", "folderLink" or "otherFile" for a
  // skipped file that is no DIMAP document; nullptr when nothing is known (unreadable, lone image).
  const char* KindName() const;

  // A skipped item: why it is no scene ("not a scene: RPC model of DIM_...", "not a scene: zip archive").
  std::string WhyNoScene() const {
    return fileType == FileType::kNone || fileType == FileType::kFolderLink ? "not a scene: " + description
                                                                            : description;
  }
  std::filesystem::path extracted;  // a scene of an archive: the extracted copy of its document
  // A scene, when the fields were asked for: the file its fields are read from when its turn comes
  // (scene_document.h): its product document, the extracted copy of an archived one, or the support
  // file of an image handed as it is; empty when it has no DIMAP document.
  std::filesystem::path fieldsFrom;

  // An item of an archive: the archive (as named) and the names in it of the members that path and
  // document show (documentMember empty when it has no document). Nothing for the files on disk:
  // only this says that a path is a member, never its text.
  struct Archived {
    std::filesystem::path archive, pathMember, documentMember;
  };
  std::optional<Archived> archived;

  // A scene: the document presented to the plug-in for it; nothing when path is handed as it is.
  std::optional<std::filesystem::path> DocumentToPresent() const {
    if (byImage) return std::nullopt;
    if (!extracted.empty()) return extracted;
    return document;
  }
  // A scene handed as it is: the image name the plug-in is handed (path, or of an archive's image a
  // name beneath the archive).
  std::filesystem::path ImageToHand() const {
    return archived && byImage ? archived->archive / archived->pathMember : path;
  }
  // The scene's document, on disk or in an archive; none when it has none.
  DeliveryFile DocumentFile() const;

 private:
  DeliveryItem() = default;
};

struct DeliveryOptions {
  bool dimapDocuments = false;  // a file named is a DIMAP document whatever it holds (--dimap)
  bool followLinks = false;     // a walk follows links to folders (--follow-links)
  // The scenes' fields are wanted: each scene names the file they are read from (fieldsFrom); the
  // walk itself reads only heads.
  bool withFields = false;
  // The threads on which the heads of the folders' files are read, each folder's on one of them.
  unsigned jobs = 1;
};

// In: the operands in order, the options. Out: every scene, skipped file and unreadable path, in
// the order of the operands and, within a folder, of the names.
std::vector<DeliveryItem> FindDeliveryItems(const std::vector<std::filesystem::path>& operands,
                                            const DeliveryOptions& options);

// The items that go down the road (Role::kScene): what a progress bar counts.
std::size_t CountScenes(const std::vector<DeliveryItem>& items);

// In: an image. Out: the support file the plug-in's rule names for it: its folder, its name without
// the extension, ".xml".
std::filesystem::path SupportFileNameOf(const std::filesystem::path& image);

// In: how many files of an image's folder that might name it could not be read (each reported by
// itself). Out: why the image, which no product document of its folder names, is unreadable: "no
// product document of its folder that could be read names it (cannot read 3 files of its folder)".
std::string UnreadCandidatesText(std::size_t unread);

// In: a support file the plug-in did not take. Out: why it cannot be read ("is not a regular
// file", what stat says of a link loop, more than the plug-in reads of a document, ...), or "" when
// there is nothing there or it is a readable file.
std::string UnreadableSupportFile(const std::filesystem::path& supportFile);

#endif  // PLEIADES_HOST_PROGRAM_DELIVERY_H
