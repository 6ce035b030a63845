#include "dimap/xml_parse.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "dimap/file_bytes.h"

namespace zkdimap {

pugi::xml_parse_result ParseInPlace(char* data, std::size_t size, pugi::xml_document& xml) {
  return xml.load_buffer_inplace(data, size, kParseOptions, pugi::encoding_auto);
}

namespace {

// " (line L, column C)" of a byte offset in the file at path, or nothing when it cannot be read again.
std::string LineAndColumn(const std::string& path, std::size_t offset) {
  DocumentBytes bytes;
  try {
    bytes = ReadDocumentBytes(path);
  } catch (const std::runtime_error&) {
    return {};
  }
  const std::string_view before(bytes.data.get(), std::min(offset, bytes.size));
  const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t column = before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

}  // namespace

bool ErrorIsAtTheEnd(const pugi::xml_parse_result& result, std::size_t size) {
  // With no element at all there is nothing a longer file would have finished.
  if (result.status == pugi::status_no_document_element) return false;
  return size > 0 && result.offset >= 0 && static_cast<std::size_t>(result.offset) + 1 >= size;
}

void ThrowParseError(const pugi::xml_parse_result& result, std::size_t size, const std::string& path) {
  const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
  std::string message = "malformed XML in DIMAP document " + path + ": " + result.description() + " at byte " +
                        std::to_string(offset) + LineAndColumn(path, offset);
  if (ErrorIsAtTheEnd(result, size)) message += ", the end of the file: the document is cut short";
  throw std::runtime_error(message);
}

pugi::xml_node DimapRoot(const pugi::xml_document& xml, const std::string& path) {
  const pugi::xml_node root = xml.document_element();
  if (std::strcmp(root.name(), "Dimap_Document") != 0) {
    throw std::runtime_error("not a DIMAP document: " + path + " has the root element <" + root.name() +
                             ">, not <Dimap_Document>");
  }
  return root;
}

}  // namespace zkdimap
