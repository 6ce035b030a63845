// What the folder walk reads of a file: the head of a DIMAP document (its root element and what its
// Metadata_Identification says), and the files a product document names; when the output shows
// them, the fields of the document the host reads itself (document_fields.h), in the same parse. All
// read through user_file.h, so that no FIFO, device or file swapped in between can block or swell the
// walk.
#ifndef PLEIADES_HOST_PROGRAM_DIMAP_HEAD_H
#define PLEIADES_HOST_PROGRAM_DIMAP_HEAD_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/program/document_fields.h"

// What the Metadata_Identification of a DIMAP document says.
struct DimapHead {
  bool dimap = false;  // the root element is Dimap_Document
  std::string profile, subprofile;
};

// The files a product document names: its data files and its components, as paths beside it.
struct ProductFiles {
  std::vector<std::filesystem::path> dataFiles, components;
  std::string unreadable;  // why the document could not be read; empty when it could
};

struct HeadReading {
  DimapHead head;
  std::string unreadable;     // why the file could not be opened or read; empty when it could
  std::size_t bytesRead = 0;  // how much of the file was read
  // Read with the fields, of a DIMAP document: what it holds of them, and the files it names (these
  // only when the whole document was read and is well-formed).
  std::optional<DocumentFields> fields;
  std::optional<ProductFiles> files;
};

// In: bytes from the start of a file. Out: the name of its root element as an XML parser finds it
// (past a declaration, processing instructions, comments, a document type and any text), "" when
// the bytes can have none (a NUL or an end tag comes first), nothing when more bytes are needed.
std::optional<std::string_view> RootElementName(std::string_view bytes);

// In: a file; whether the fields are wanted. Out: its DIMAP head. The file is read in pieces and no
// further than needed: it stops when the root element is known not to be Dimap_Document, when
// Metadata_Identification has ended, at the end of the file, or at kUserFileCap; what was read is
// parsed in place, never copied. With the fields, a DIMAP document is read to its end (or the cap)
// and parsed once, for its head, its fields and the files it names.
HeadReading ReadDimapHead(const std::filesystem::path& file, bool withFields = false);

ProductFiles ReadProductFiles(const std::filesystem::path& document);

// In: the whole bytes of a file (or as much as the cap allows). Out: whether ReadDimapHead would
// read on past its head: the root element is named within the first 64 KiB and is not known to be
// another than Dimap_Document.
bool MayBeDimapDocument(std::string_view bytes);

// The name of the root element of a DIMAP document.
inline constexpr std::string_view kDimapRoot = "Dimap_Document";

#endif  // PLEIADES_HOST_PROGRAM_DIMAP_HEAD_H
