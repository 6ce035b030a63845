#include "host/program/dimap_head.h"

#include <sys/types.h>

#include <algorithm>

#include <pugixml.hpp>

#include "host/program/user_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRoot = "Dimap_Document";
constexpr std::string_view kIdentificationEnd = "</Metadata_Identification>";
// The first piece read of every file, then pieces that double, up to the cap.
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

HeadReading ReadDimapHead(const fs::path& file) {
  HeadReading reading;
  std::string bytes;
  try {
    UserFile opened(file);
    size_t piece = kFirstPiece;
    bool known = false;  // the root element is known to be Dimap_Document
    while (bytes.size() < kUserFileCap) {
      const size_t before = bytes.size();
      const size_t want = std::min(piece, kUserFileCap - before);
      const size_t got = opened.ReadSome(bytes, want);
      piece *= 2;
      // Nothing that does not name the root within its first piece is a DIMAP document.
      if (before == 0 && bytes.find(kRoot) == std::string::npos) break;
      if (!known) {
        const std::optional<std::string_view> root = RootElementName(bytes);
        if (root && *root != kRoot) break;
        known = root.has_value();
      }
      // The end tag may straddle the last two pieces.
      const size_t from = before >= kIdentificationEnd.size() ? before - kIdentificationEnd.size() : 0;
      if (known && bytes.find(kIdentificationEnd, from) != std::string::npos) break;
      if (got < want) break;  // its end
      // More is needed: room for the rest at once, so that no piece is moved again.
      const auto size = static_cast<size_t>(std::max<off_t>(opened.Status().st_size, 0));
      if (before == 0) bytes.reserve(std::min(std::max(size, 2 * bytes.size()), kUserFileCap));
    }
  } catch (const UnreadableFile& error) {
    reading.unreadable = error.what();
    return reading;
  }
  reading.bytesRead = bytes.size();
  if (bytes.find(kRoot) == std::string::npos) return reading;
  // A head that stops inside the document parses as far as it goes; pugixml keeps what it read.
  pugi::xml_document document;
  document.load_buffer_inplace(bytes.data(), bytes.size());
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != kRoot) return reading;
  const pugi::xml_node identification = root.child("Metadata_Identification");
  reading.head = {true, Trimmed(identification.child_value("METADATA_PROFILE")),
                  Trimmed(identification.child_value("METADATA_SUBPROFILE"))};
  return reading;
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
  const fs::path folder = document.parent_path();
  for (const pugi::xpath_node& node : xml.select_nodes("//Data_Files/Data_File/DATA_FILE_PATH")) {
    files.dataFiles.push_back((folder / node.node().attribute("href").value()).lexically_normal());
  }
  for (const pugi::xpath_node& node : xml.select_nodes("//Dataset_Components/Component/COMPONENT_PATH")) {
    files.components.push_back((folder / node.node().attribute("href").value()).lexically_normal());
  }
  return files;
}
