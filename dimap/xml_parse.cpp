#include "dimap/xml_parse.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zkdimap {

pugi::xml_parse_result Parse(std::string_view bytes, pugi::xml_document& xml) {
  return xml.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
}

namespace {

std::size_t ErrorOffset(const pugi::xml_parse_result& result) {
  return static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
}

// " (line L, column C)" of a byte offset in document.
std::string LineAndColumn(std::string_view document, std::size_t offset) {
  const std::string_view before = document.substr(0, std::min(offset, document.size()));
  const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t column = before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

}  // namespace

bool ErrorIsAtTheEnd(const pugi::xml_parse_result& result, std::string_view document) {
  // With no element at all there is nothing a longer file would have finished.
  if (result.status == pugi::status_no_document_element) return false;
  return !document.empty() && result.offset >= 0 && ErrorOffset(result) + 1 >= document.size();
}

void ThrowParseError(const pugi::xml_parse_result& result, std::string_view document, const std::string& path) {
  const std::size_t offset = ErrorOffset(result);
  std::string message = "malformed XML in DIMAP document " + path + ": " + result.description() + " at byte " +
                        std::to_string(offset) + LineAndColumn(document, offset);
  if (ErrorIsAtTheEnd(result, document)) message += ", the end of the file: the document is cut short";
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
