// Parsing DIMAP bytes with pugixml. Document type declarations are skipped, never processed, so no
// entity they declare is ever expanded; a reference to one stays in the text as written.
//
// What pugixml allocates is counted per thread: the memory a parse holds is what its thread allocated
// through pugixml while it ran. The library links its own copy of pugixml, so this counting allocator
// is the library's alone; no other user of pugixml in the process sees it.
#ifndef PLEIADES_DIMAP_XML_PARSE_H
#define PLEIADES_DIMAP_XML_PARSE_H

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "dimap/file_bytes.h"

namespace zkdimap {

// pugixml's defaults (CDATA, character and predefined entity references, end-of-line handling),
// which leave out parse_doctype.
inline constexpr unsigned kParseOptions = pugi::parse_default;

// Bytes this thread has asked pugixml's allocation function for since it started.
std::size_t PugixmlBytesAllocatedOnThisThread();

// Parses bytes into xml. pugixml parses a copy of its own, so bytes stay as they were read: a failed
// parse is then described from the document itself.
pugi::xml_parse_result Parse(std::string_view bytes, pugi::xml_document& xml);

// Parses bytes in place into xml, sparing the copy; they must outlive xml, and the parse changes them.
pugi::xml_parse_result ParseInPlace(DocumentBytes& bytes, pugi::xml_document& xml);

// Where a failed parse of document stopped, in the document's own terms. pugixml counts its offset in
// the UTF-8 text it converts a document into, which is the document itself only when that is UTF-8:
// in UTF-16 or Latin-1 the offset is no place in the file.
struct TextPosition {
  std::size_t byte = 0;    // from the start of the file, 0 first
  std::size_t line = 1;    // 1 first; a line ends at LF, CR LF or a CR alone, as XML has it
  std::size_t column = 1;  // 1 first, in characters: a UTF-8 sequence or a UTF-16 pair is one; a
                           // byte order mark is none
};
TextPosition ErrorPosition(const pugi::xml_parse_result& result, std::string_view document);

// True when the failed parse of document stopped at its last character, where pugixml reports input
// that ends too early (an element left open, a tag cut in two).
bool ErrorIsAtTheEnd(const pugi::xml_parse_result& result, std::string_view document);

// Throws std::runtime_error for the failed parse of document, the bytes of the file at path as read
// (for a failed ParseInPlace, a copy made before the parse changed them): the file, the parser's
// description, the ErrorPosition, and a word when the error lies at the very end (a truncated file).
[[noreturn]] void ThrowParseError(const pugi::xml_parse_result& result, std::string_view document,
                                  const std::string& path);

// The root element of a parsed document; throws std::runtime_error naming the file when it is not
// a Dimap_Document.
pugi::xml_node DimapRoot(const pugi::xml_document& xml, const std::string& path);

}  // namespace zkdimap

#endif  // PLEIADES_DIMAP_XML_PARSE_H
