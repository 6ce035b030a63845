// One scene as the user named it and as the plug-in is given it.
//
// The plug-in finds an image's support file by its rule (image root + ".xml"). A delivery names its
// document DIM_*.XML beside IMG_*_R1C1.JP2, which the rule does not find; such a document is
// presented instead in a private temporary folder as scene.xml, a symbolic link that leads to it, beside an
// empty scene.tif that stands for the image (private_folder.h); a document of an archive is
// presented through its extracted copy (archive_reader.h). What the plug-in says of the presented names (the
// support file it found, the messages of its reports) is shown with the user's names in their place.
#ifndef PLEIADES_HOST_PROGRAM_SCENE_TARGET_H
#define PLEIADES_HOST_PROGRAM_SCENE_TARGET_H

#include <filesystem>
#include <optional>
#include <string>

class PresentationFolder;

class PresentedDocument {
 public:
  // In: the document's path. Presents it in the private folder of this thread (private_folder.h),
  // made the first time. Throws std::runtime_error when the document is not a readable regular
  // file, holds more than the plug-in reads of a document (kUserFileCap), or the folder cannot be
  // made or is no longer ours; nothing is left behind then.
  explicit PresentedDocument(const std::filesystem::path& document);
  // Lets go of the document; the folder stays for the thread's next scene. The document is never touched.
  // Made and destroyed on the same thread (the folder belongs to it).
  ~PresentedDocument();
  PresentedDocument(const PresentedDocument&) = delete;
  PresentedDocument& operator=(const PresentedDocument&) = delete;

  const std::filesystem::path& Document() const noexcept { return document_; }
  // The name the document is shown by: the document, or the member of an archive it was extracted
  // from ("order.zip!/IMG_1/DIM_1.XML").
  const std::filesystem::path& Shown() const noexcept { return shown_; }
  const std::filesystem::path& Image() const noexcept;
  const std::filesystem::path& SupportFile() const noexcept;

 private:
  std::filesystem::path document_;  // absolute, symbolic links resolved
  std::filesystem::path shown_;
  PresentationFolder* folder_ = nullptr;
};

class SceneTarget {
 public:
  // In: the path the user named; the DIMAP document presented for it (the named document itself, or
  // the product document of a named image tile), or nothing when the named image is handed to the
  // plug-in as it is; the name it is handed by then, when another than the named one (an archive's
  // image: a name beneath the archive, where no support file can lie). Throws std::runtime_error
  // when a document cannot be presented.
  SceneTarget(const std::filesystem::path& named, const std::optional<std::filesystem::path>& document,
              const std::filesystem::path& handed = {});

  // The image name to hand to the plug-in.
  const std::filesystem::path& Image() const noexcept;
  // The path the user named.
  const std::filesystem::path& Named() const noexcept { return named_; }
  // The document presented, if any (absolute, links resolved).
  std::optional<std::filesystem::path> PresentedDocumentPath() const;
  // In: a file the plug-in named. Out: the file to show the user: the real document in place of its
  // presented link, the named path in place of the presented image, else the file itself.
  std::filesystem::path ShownPath(const std::filesystem::path& pluginPath) const;
  // In: text the plug-in wrote (a report's message, say). Out: the same with the user's names in
  // place of the presented ones.
  std::string ShownText(std::string text) const;

 private:
  std::filesystem::path named_;
  std::filesystem::path handed_;  // the image the plug-in is handed when no document is presented
  std::optional<PresentedDocument> presented_;
};

#endif  // PLEIADES_HOST_PROGRAM_SCENE_TARGET_H
