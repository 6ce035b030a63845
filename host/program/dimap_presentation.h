// A DIMAP document shown to the plug-in under the name its support-file rule expects.
//
// A delivery names its document DIM_*.XML beside IMG_*.JP2, which the rule (image root + ".xml")
// does not find. The document is presented instead in a private temporary folder as scene.xml,
// a symbolic link to it, beside an empty scene.tif that stands for the image.
#ifndef PLEIADES_HOST_PROGRAM_DIMAP_PRESENTATION_H
#define PLEIADES_HOST_PROGRAM_DIMAP_PRESENTATION_H

#include <filesystem>

class PresentedDocument {
 public:
  // In: the document's path. Makes the folder (mode 0700, under the system's temporary folder)
  // and its two entries. Throws std::runtime_error when the document is not a readable regular
  // file or the folder cannot be made; nothing is left behind then.
  explicit PresentedDocument(const std::filesystem::path& document);
  // Removes the two entries and the folder; the document itself is never touched.
  ~PresentedDocument();
  PresentedDocument(const PresentedDocument&) = delete;
  PresentedDocument& operator=(const PresentedDocument&) = delete;

  const std::filesystem::path& Document() const noexcept { return document_; }
  const std::filesystem::path& Image() const noexcept { return image_; }
  const std::filesystem::path& SupportFile() const noexcept { return supportFile_; }

 private:
  void Remove() noexcept;

  std::filesystem::path document_;  // absolute, symbolic links resolved
  std::filesystem::path folder_;
  std::filesystem::path image_;
  std::filesystem::path supportFile_;
};

#endif  // PLEIADES_HOST_PROGRAM_DIMAP_PRESENTATION_H
