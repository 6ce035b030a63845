#include "host/program/dimap_head.h"

#include <sys/types.h>

#include <algorithm>

#include <pugixml.hpp>

#include "host/program/user_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRoot = kDimapRoot;
constexpr std::string_view kIdentificationEnd = "</Metadata_Identification>";
// The first piece read of a file, then pieces that double, up to the cap; the root must be named
// within the first 64 KiB.
constexpr std::size_t kSmallPiece = 4096;
constexpr std::size_t kFirstPiece = 65536;

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// In: bytes, a position just past "<!" of a document type. Out: the position past its closing '>'
// (an internal subset in brackets may hold '>'), or npos when the bytes end first.
size_t PastDocumentType(std::string_view bytes, size_t at) {
  int depth = 0;
  char quote = 0;
  for (; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// In: bytes, a position just past the end of a construct; npos means it did not end.
std::optional<size_t> After(std::string_view bytes, size_t from, std::string_view end) {
  const size_t found = bytes.find(end, from);
  if (found == std::string_view::npos) return std::nullopt;
  return found + end.size();
}

}  // namespace

std::optional<std::string_view> RootElementName(std::string_view bytes) {
  size_t at = 0;
  for (;;) {
    const size_t open = bytes.find_first_of(std::string_view("<\0", 2), at);
    if (open == std::string_view::npos) return std::nullopt;
    if (bytes[open] == '\0') return std::string_view();  // the parser stops at a NUL
    if (open + 1 >= bytes.size()) return std::nullopt;
    const std::string_view rest = bytes.substr(open);
    std::optional<size_t> next;
    if (rest.starts_with("<?")) {
      next = After(bytes, open + 2, "?>");
    } else if (rest.starts_with("<!--")) {
      next = After(bytes, open + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      next = After(bytes, open + 9, "]]>");
    } else if (rest.starts_with("<!")) {
      if (rest.size() < 9) return std::nullopt;  // could still become a comment or a CDATA section
      const size_t end = PastDocumentType(bytes, open + 2);
      if (end != std::string_view::npos) next = end;
    } else if (rest[1] == '/') {
      return std::string_view();  // an end tag before any element: no root
    } else {
      const auto nameEnd = std::find_if(rest.begin() + 1, rest.end(), IsNameEnd);
      if (nameEnd == rest.end()) return std::nullopt;
      return rest.substr(1, static_cast<size_t>(nameEnd - rest.begin()) - 1);
    }
    if (!next) return std::nullopt;
    at = *next;
  }
}

namespace {

// Where reading a head stopped.
struct HeadBytes {
  bool dimap = true;                             // false: known to be no DIMAP document
  size_t identificationEnd = std::string::npos;  // just past the first end tag of the identification
};

// In: an open file at its start, the size of the first piece. Out: its first bytes in bytes, read
// in pieces that double until the root element is known not to be Dimap_Document, the end tag of
// Metadata_Identification is read, the file ends or the cap is reached.
HeadBytes ReadHeadBytes(UserFile& opened, std::string& bytes, size_t firstPiece) {
  HeadBytes head;
  size_t piece = firstPiece;
  bool known = false;  // the root element is known to be Dimap_Document
  bool firstChecked = false;
  while (bytes.size() < kUserFileCap) {
    const size_t before = bytes.size();
    const size_t want = std::min(piece, kUserFileCap - before);
    const size_t got = opened.ReadSome(bytes, want);
    piece *= 2;
    // Nothing that does not name the root within its first 64 KiB is a DIMAP document.
    if (!firstChecked && (bytes.size() >= kFirstPiece || got < want)) {
      firstChecked = true;
      if (std::string_view(bytes).substr(0, kFirstPiece).find(kRoot) == std::string_view::npos) {
        head.dimap = false;
        return head;
      }
    }
    if (!known) {
      const std::optional<std::string_view> root = RootElementName(bytes);
      if (root && *root != kRoot) {
        head.dimap = false;
        return head;
      }
      known = root.has_value();
    }
    // The end tag may straddle the last two pieces.
    const size_t from = before >= kIdentificationEnd.size() ? before - kIdentificationEnd.size() : 0;
    if (const size_t found = bytes.find(kIdentificationEnd, from); known && found != std::string::npos) {
      head.identificationEnd = found + kIdentificationEnd.size();
      return head;
    }
    if (got < want) return head;  // its end
    // More is needed past the first 64 KiB: room for the rest at once, so that no piece moves again.
    if (before < kFirstPiece && bytes.size() >= kFirstPiece) {
      const auto size = static_cast<size_t>(std::max<off_t>(opened.Status().st_size, 0));
      bytes.reserve(std::min(std::max(size, 2 * bytes.size()), kUserFileCap));
    }
  }
  return head;
}

DimapHead HeadOf(const pugi::xml_node& root) {
  const pugi::xml_node identification = root.child("Metadata_Identification");
  return {true, Trimmed(identification.child_value("METADATA_PROFILE")),
          Trimmed(identification.child_value("METADATA_SUBPROFILE"))};
}

// In: the bytes of a head through the end tag of its identification. Out: the head, when those
// bytes closed by the root's end tag are a whole, well-formed document whose root holds the
// identification: then any longer read of the file gives the same (the bytes are used up).
std::optional<DimapHead> HeadOfPrefix(std::string& bytes, size_t identificationEnd) {
  constexpr std::string_view kRootEnd = "</Dimap_Document>";
  bytes.resize(identificationEnd);
  bytes.append(kRootEnd);
  pugi::xml_document document;
  if (!document.load_buffer_inplace(bytes.data(), bytes.size())) return std::nullopt;
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != kRoot || !root.child("Metadata_Identification")) return std::nullopt;
  return HeadOf(root);
}

// The data files and components a parsed product document names, as paths in its folder.
ProductFiles ProductFilesOf(const pugi::xml_document& xml, const fs::path& folder) {
  ProductFiles files;
  for (const pugi::xpath_node& node : xml.select_nodes("//Data_Files/Data_File/DATA_FILE_PATH")) {
    files.dataFiles.push_back((folder / node.node().attribute("href").value()).lexically_normal());
  }
  for (const pugi::xpath_node& node : xml.select_nodes("//Dataset_Components/Component/COMPONENT_PATH")) {
    files.components.push_back((folder / node.node().attribute("href").value()).lexically_normal());
  }
  return files;
}

// In: a file open past its head, whose first bytes are in bytes. Appends the rest, up to the cap.
// Out: whether the file ended before the cap.
bool ReadRest(UserFile& opened, std::string& bytes) {
  // Room for the whole file at once, so that no piece moves again; a file that grows is read on.
  const auto size = static_cast<size_t>(std::max<off_t>(opened.Status().st_size, 0));
  bytes.reserve(std::min(std::max(size, bytes.size()) + 1, kUserFileCap));
  while (bytes.size() < kUserFileCap) {
    const size_t want =
        std::min(std::max(kFirstPiece, size + 1 - std::min(size, bytes.size())), kUserFileCap - bytes.size());
    if (opened.ReadSome(bytes, want) < want) return true;
  }
  std::string probe;
  return opened.ReadSome(probe, 1) == 0;
}

// In: the bytes of a whole DIMAP document (or of as much as the cap allowed), the file. Parses them
// once, in place: the head, the fields and, of a whole well-formed document, the files it names.
void ReadWholeDocument(std::string& bytes, bool whole, const fs::path& file, HeadReading& reading) {
  pugi::xml_document document;
  const bool parsed = static_cast<bool>(document.load_buffer_inplace(bytes.data(), bytes.size()));
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != kRoot) return;
  reading.head = HeadOf(root);
  reading.fields = ReadDocumentFields(root);
  if (parsed && whole) reading.files = ProductFilesOf(document, file.parent_path());
}

}  // namespace

HeadReading ReadDimapHead(const fs::path& file, bool withFields) {
  HeadReading reading;
  std::string bytes;
  try {
    UserFile opened(file);
    // Most documents end their identification within a few KiB: read and parse only that much.
    HeadBytes head = ReadHeadBytes(opened, bytes, kSmallPiece);
    reading.bytesRead = bytes.size();
    if (!head.dimap) return reading;
    if (withFields) {
      const bool whole = ReadRest(opened, bytes);
      reading.bytesRead = bytes.size();
      ReadWholeDocument(bytes, whole, file, reading);
      return reading;
    }
    if (head.identificationEnd != std::string::npos) {
      if (const std::optional<DimapHead> found = HeadOfPrefix(bytes, head.identificationEnd)) {
        reading.head = *found;
        return reading;
      }
      // Not a whole document through that tag (it may lie in a comment, say): read as much as a
      // parse of the whole head needs, and parse that as far as it goes.
      opened.Rewind();
      bytes.clear();
      head = ReadHeadBytes(opened, bytes, kFirstPiece);
      reading.bytesRead = bytes.size();
      if (!head.dimap) return reading;
    }
  } catch (const UnreadableFile& error) {
    reading.unreadable = error.what();
    return reading;
  }
  // A head that stops inside the document parses as far as it goes; pugixml keeps what it read.
  pugi::xml_document document;
  document.load_buffer_inplace(bytes.data(), bytes.size());
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != kRoot) return reading;
  reading.head = HeadOf(root);
  return reading;
}

bool MayBeDimapDocument(std::string_view bytes) {
  if (bytes.substr(0, kFirstPiece).find(kRoot) == std::string_view::npos) return false;
  const std::optional<std::string_view> root = RootElementName(bytes);
  return !root || *root == kRoot;
}

ProductFiles ReadProductFiles(const fs::path& document) {
  ProductFiles files;
  std::string bytes;
  try {
    bytes = ReadUserFile(document);
  } catch (const UnreadableFile& error) {
    files.unreadable = error.what();
    return files;
  }
  pugi::xml_document xml;
  if (!xml.load_buffer_inplace(bytes.data(), bytes.size())) return files;
  return ProductFilesOf(xml, document.parent_path());
}
