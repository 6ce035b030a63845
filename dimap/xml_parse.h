// Parsing DIMAP bytes with pugixml. Document type declarations are skipped, never processed, so no
// entity they declare is ever expanded; a reference to one stays in the text as written.
#ifndef PLEIADES_DIMAP_XML_PARSE_H
#define PLEIADES_DIMAP_XML_PARSE_H

#include <pugixml.hpp>

#include <string>

namespace zkdimap {

// pugixml's defaults (CDATA, character and predefined entity references, end-of-line handling),
// which leave out parse_doctype.
inline constexpr unsigned kParseOptions = pugi::parse_default;

// Parses the size bytes at data in place into xml; they must outlive xml. Returns pugixml's result.
pugi::xml_parse_result ParseInPlace(char* data, std::size_t size, pugi::xml_document& xml);

// True when a failed parse of size bytes stopped at their last byte, where pugixml reports input that
// ends too early (an element left open, a tag cut in two).
bool ErrorIsAtTheEnd(const pugi::xml_parse_result& result, std::size_t size);

// Throws std::runtime_error for a failed parse of the size bytes of the file at path: the file, the
// parser's description, the byte offset with its line and column, and a word when the error lies at
// the very end (a truncated file). An in-place parse has changed its bytes, so the line and column
// come from the file read again.
[[noreturn]] void ThrowParseError(const pugi::xml_parse_result& result, std::size_t size, const std::string& path);

// The root element of a parsed document; throws std::runtime_error naming the file when it is not
// a Dimap_Document.
pugi::xml_node DimapRoot(const pugi::xml_document& xml, const std::string& path);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_XML_PARSE_H
