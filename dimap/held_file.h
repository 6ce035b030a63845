// One open of a DIMAP file per call. DimapRootNode::Initialize opens the file, reads as far as the
// profile and holds the open file; DimapDocumentFactory::DocumentOpenWithType, asked for the same path
// on the same thread while that root node lives, reads on from the same descriptor instead of opening
// the file again. So the document the factory parses is the very file whose profile the root read,
// whatever has been renamed over its name meanwhile.
#ifndef PLEIADES_DIMAP_HELD_FILE_H
#define PLEIADES_DIMAP_HELD_FILE_H

#include <memory>
#include <string>

#include "dimap/file_bytes.h"
#include "dimap/parsed_document.h"

namespace zkdimap {

// Holds an open file, or the kept parse of an unchanged file (document_cache.h), for the calls of the
// thread that made it, until destroyed (on any thread). A parse that no call took goes back to the
// kept parses.
class HeldFile {
 public:
  // file, with the parse a root node made of it (or none).
  HeldFile(std::shared_ptr<DocumentFile> file, std::unique_ptr<PleiadesDimapDocument::Parsed> parse);
  HeldFile(std::string path, std::unique_ptr<PleiadesDimapDocument::Parsed> parse);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
};

// The file at path for reading it whole: the one that a HeldFile made on this thread holds for path
// (the most recent when several do), or else one opened now. The file stays open for the caller even
// if its HeldFile goes meanwhile.
std::shared_ptr<DocumentFile> HeldOrOpenedFile(const std::string& path);

// The parse that a HeldFile made on this thread holds for path (the most recent), taken from it; null
// when none holds one.
std::unique_ptr<PleiadesDimapDocument::Parsed> TakeHeldParse(const std::string& path);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_HELD_FILE_H
